// NvxWin: the desktop companion of the diagnostics in the Vault.
//
// NVXWIN_SCREENSHOT_DIR=FOLDER makes the program save "splash.png", "main.png" (the main window
// once start-up is done), "viewer.png" (the support-ticket viewer, when it is open),
// "main-wide.png" (the same, 900 pixels wide: the toolbar captions fit) and pictures of the
// dialogs (the progress and error windows and a failed update's error box, with sample values)
// into FOLDER, and quit: the demo's and the user guide's pictures on a machine without a display.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "nvxwin/ShownStamp.h"
#include "nvxwin/TextIds.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmAbout.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmBIOSPwd.h"
#include "nvxwin/forms/frmComments.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmLogon.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmNvxInfo.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/forms/frmSendST.h"
#include "nvxwin/forms/frmSuppInfo.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
#include "nvxwin/modMain.h"

namespace {

namespace txt = nvxwin::txt;

void SaveWindow(const QString& folder, const QString& objectName, const QString& file) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != objectName || !window->isVisible())
            continue;
        const QString path = QDir(folder).filePath(file);
        if (!window->grab().save(path))
            std::cerr << "NvxWin: cannot save " << path.toStdString() << "\n";
    }
}

template <typename Dialog>
void SaveDialog(const QString& folder, QWidget* owner, const QString& file,
                const std::function<void(Dialog&)>& prepare = {}) {
    Dialog dialog(owner);
    if (prepare)
        prepare(dialog);
    dialog.show();
    QApplication::processEvents();
    if (!dialog.grab().save(QDir(folder).filePath(file)))
        std::cerr << "NvxWin: cannot save " << file.toStdString() << "\n";
}

void SaveDialogs(const QString& folder, QWidget* owner) {
    SaveDialog<nvxwin::frmAbout>(folder, owner, "about.png");
    SaveDialog<nvxwin::frmComments>(folder, owner, "comments.png");
    SaveDialog<nvxwin::frmOptions>(folder, owner, "options.png");
    SaveDialog<nvxwin::frmSuppInfoMERIDIAN>(folder, owner, "support-info.png");
    SaveDialog<nvxwin::frmSendST>(folder, owner, "send.png");
    SaveDialog<nvxwin::frmProcessing>(folder, owner, "processing.png",
                                      [](nvxwin::frmProcessing& w) { w.ProgressBar1->setValue(420); });
    SaveDialog<nvxwin::frmConnectionError>(
        folder, owner, "connection-error.png", [](nvxwin::frmConnectionError& w) {
            w.lblErrorType->setText(nvxwin::forms::T(txt::kMsgSendSupportTicketFailed));
            w.txtDetails->setPlainText("SMTP : Connection Error - (Couldn't connect to server) 127.0.0.1:25");
        });
    SaveDialog<nvxwin::frmLogon>(folder, owner, "logon.png");
    SaveDialog<nvxwin::frmBIOSDownLoad>(folder, owner, "download.png");
    SaveDialog<nvxwin::frmBIOSInfo>(folder, owner, "bios-info.png");
    SaveDialog<nvxwin::frmUpdateBIOS>(folder, owner, "update-bios.png");
    SaveDialog<nvxwin::frmBIOSPwd>(folder, owner, "bios-password.png",
                                   [](nvxwin::frmBIOSPwd& w) { w.FormCaption = txt::kTitleUpdateBIOS; });
    SaveDialog<nvxwin::frmNvxInfo>(folder, owner, "package-info.png");
    // The error box of an update that failed, as the package update shows it on a full Vault.
    QMessageBox failed(
        QMessageBox::Critical, nvxwin::forms::T(txt::kTitleError),
        nvxwin::forms::T(txt::kTitleUpdateFailed) + "\n" + nvxwin::forms::T(txt::kMsgUtilityPartitionFull),
        QMessageBox::Ok, owner);
    failed.show();
    QApplication::processEvents();
    if (!failed.grab().save(QDir(folder).filePath("update-failed.png")))
        std::cerr << "NvxWin: cannot save update-failed.png\n";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("NvxWin");
    nvxwin::InstallQtEventPump();

    const auto work = nvxwin::EnterWorkFolder();
    if (!work)
        return 1;

    // The argument text: the words after the program's name (Qt's own options removed).
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);

    const char* screenshots = std::getenv("NVXWIN_SCREENSHOT_DIR");
    const QString shotFolder = screenshots ? QString::fromLocal8Bit(screenshots) : QString();
    if (screenshots)
        QTimer::singleShot(800, [&] { SaveWindow(shotFolder, "frmSplash", "splash.png"); });

    nvxwin::StampWhenShown("frmMain");
    nvxwin::frmMain* main = nvxwin::Main(arguments);
    int result = 0;
    if (main) {
        if (screenshots) {
            QTimer::singleShot(1000, [&] {
                SaveWindow(shotFolder, "frmMain", "main.png");
                if (main->View() && !main->View()->grab().save(QDir(shotFolder).filePath("viewer.png")))
                    std::cerr << "NvxWin: cannot save viewer.png\n";
                main->resize(900, 560);
                QApplication::processEvents();
                SaveWindow(shotFolder, "frmMain", "main-wide.png");
                SaveDialogs(shotFolder, main);
                QApplication::quit();
            });
        }
        result = QApplication::exec();
    }
    nvxwin::EndMain();
    return result;
}
