/*
 * Carries the flows' questions and jobs to windows on parent_. WindowQuestions answers yes/no
 * questions with message boxes, asks for the BIOS password in its own dialog and shows multi-line
 * messages in the connection error window. ProgressBackend runs each job in a modal processing
 * window named by an action code and returns the result that window holds.
 */
#include "nvxwin/forms/FlowWindows.h"

#include <QLineEdit>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"
#include "nvxwin/forms/frmBIOSPwd.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin::forms {

using usecases::flows::Answer;
using usecases::flows::Question;
using usecases::flows::QuestionId;

bool WindowQuestions::YesNo(const Question& question) {
    // The second button, No, is the default.
    const bool yes = ui::Ui().MsgBox(question.text, ui::vbYesNo | ui::vbDefaultButton2 | ui::vbInformation,
                                     question.title) == ui::vbYes;
    if (yes && question.id == QuestionId::CheckTheWeb)
        return beforeConnecting();
    return yes;
}

Answer WindowQuestions::YesNoCancel(const Question& question) {
    switch (ui::Ui().MsgBox(question.text, ui::vbYesNoCancel | ui::vbDefaultButton3 | ui::vbInformation,
                            question.title)) {
        case ui::vbYes:
            return Answer::Yes;
        case ui::vbNo:
            return Answer::No;
        // Cancel is the default button, and any other return, such as closing the box, also counts
        // as Cancel.
        default:
            return Answer::Cancel;
    }
}

std::optional<std::string> WindowQuestions::BIOSPassword(const std::string& title) {
    frmBIOSPwd window(parent_);
    window.Load();
    window.setWindowTitle(QString::fromStdString(title));
    ShowModal(window);
    // A canceled dialog gives nullopt, unlike an empty password.
    if (window.Canceled)
        return std::nullopt;
    return window.txtBIOSPwd->text().toStdString();  // UTF-8: the backend gives the firmware its bytes
}

void WindowQuestions::Tell(const std::string& text, const std::string& title) {
    const auto lineEnd = text.find('\n');
    if (lineEnd == std::string::npos) {
        ui::Ui().MsgBox(text, ui::vbOKOnly | ui::vbInformation, title);
        return;
    }
    // The first line is the headline and the rest the detail: "Failed\nTimeout" shows "Failed"
    // over "Timeout".
    frmConnectionError::Show(parent_, QString::fromStdString(text.substr(0, lineEnd)),
                             FromDetail(text.substr(lineEnd + 1)));
}

usecases::JobResult ProgressBackend::Progress(const char* action) {
    frmProcessing progress(parent_);
    progress.Action = action;
    progress.ReportFailures = reportFailures_;
    ShowModal(progress);
    return progress.Result;
}

usecases::JobResult ProgressBackend::CheckVersion(usecases::UpdateKind kind, usecases::JobEvents&) {
    // BIOS checks run the BIOSINFO action, every other kind NVXINFO.
    return Progress(kind == usecases::UpdateKind::BIOS ? "BIOSINFO" : "NVXINFO");
}

usecases::JobResult ProgressBackend::DownloadBIOS(usecases::JobEvents&) {
    return Progress("DWLDBIOS");
}

}  // namespace nvxwin::forms
