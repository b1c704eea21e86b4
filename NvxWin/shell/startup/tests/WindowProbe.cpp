// The program's start-up and windows, run as another user against the service by the tests of
// ServiceWindowTest.cpp: the real Main (which chooses the backend as NvxWin does), the real
// windows offscreen and the scripted UI seam, which answers every box and records it. One
// scenario per run; its outcome as one JSON line on standard output.
//
//   nvxwin-window-probe start                  Main("VIEWST"): the exit code, the boxes, the viewer's text
//   nvxwin-window-probe stale-comments         another writer saves between the window's read and its OK
//   nvxwin-window-probe save-as FILE           Save As into FILE
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "nvxservice/BackendChoice.h"
#include "nvxservice/BusBackend.h"
#include "nvxwin/forms/frmComments.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/startup/modMain.h"
#include "nvxwin/ui/ScriptedUi.h"
#include "nvxwin/vault/AnsiText.h"

namespace {

using namespace nvxwin;

nlohmann::json Messages(const ui::ScriptedUi& ui) {
    nlohmann::json messages = nlohmann::json::array();
    for (const auto& m : ui.messages) messages.push_back({{"prompt", m.prompt}, {"title", m.title}});
    return messages;
}

int Run(const std::string& scenario, const std::string& argument, ui::ScriptedUi& ui) {
    nlohmann::json out{{"uid", ::getuid()}};
    int exitCode = 0;
    frmMain* main = Main(scenario == "start" ? "VIEWST" : "", exitCode);
    out["exit"] = exitCode;
    if (main && scenario == "start") {
        if (main->View())
            out["viewer"] = FromLatin1(main->View()->TicketText());
    } else if (main && scenario == "stale-comments") {
        frmComments form(main);
        form.show();
        // Another writer of the same user (nvx, a second window) saves first.
        nvxservice::BusBackend other({false, nvxservice::UserLocaleName()});
        other.SaveComments({{"occurs", "saved by another writer"}}, other.Ticket().version);
        form.txtSymptoms->setPlainText("typed in the window");
        ui.messageAnswers = {ui::vbNo};  // keep what was typed
        form.cmdOk_Click();
        out["visible"] = form.isVisible();
        out["symptom"] = form.txtSymptoms->toPlainText().toStdString();
    } else if (main && scenario == "save-as") {
        ui.saveAnswers = {argument};
        main->tbrMenu_ButtonClick(tbrMenuButton::kSaveAs);
    }
    out["messages"] = Messages(ui);
    std::cout << out.dump() << std::endl;
    EndMain();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    QApplication app(argc, argv);
    InstallQtEventPump();
    auto ui = std::make_shared<ui::ScriptedUi>();
    ui::SetUi(ui);
    const auto work = EnterWorkFolder();
    if (!work) {
        std::cout << nlohmann::json{{"messages", Messages(*ui)}}.dump() << std::endl;
        return 1;
    }
    const int code = Run(argv[1], argc > 2 ? argv[2] : "", *ui);
    ui::SetUi(nullptr);
    return code;
}
