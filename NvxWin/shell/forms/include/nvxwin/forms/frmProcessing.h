#pragma once
// The progress window behind every web action. A dialog sets the action word and shows it
// modally; half a second later the window runs the action as a job of the backend, drives its bar
// (0 to 1000) from the job's progress, shows its steps, maps Cancel to the job's cancel, reports
// the outcome, and hides, which returns control to the dialog. The action words: "SENDMAIL",
// "BIOSINFO", "DWLDBIOS", "NVXINFO", "DWLDNVX" (the download and the installer after it); any
// other word just hides the window.
#include <QDialog>
#include <QPointer>
#include <string>

#include "nvxwin/usecases/Backend.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace nvxwin {

namespace ui {
class Timer;
}

class frmProcessing : public QDialog {
    Q_OBJECT
public:
    explicit frmProcessing(QWidget* parent = nullptr);
    ~frmProcessing() override;

    std::string Action;        // set by the caller before showing
    QPointer<QWidget> Caller;  // the dialog that started the action; released when it ends
    bool ActionCancelled = false;
    bool CannotDownload = false;  // a BIOS or package action found nothing newer, or failed
    // False: a failure or "nothing newer" is not shown here, as the flow that ran it tells it.
    bool ReportFailures = true;
    usecases::JobResult Result;  // the job's end

    QLabel* Label1 = nullptr;  // "Please wait..."
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command1 = nullptr;  // Cancel
    ui::Timer* tmrStartAction = nullptr;

    void Command1_Click();
    void tmrStartAction_Timer();

    // The window has no control box: Escape is the Cancel button, and closing waits for the action.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RunSendMail();
    void RunTransfer();
    // The window's side of a job: its bar, its steps, its notes and the Cancel button.
    usecases::JobEvents Events();
    void ShowProgress(int permille);
    void ReportCancel();
    // A failure: the headline and the detail in the connection error window, or a plain error
    // box for a text of one line (a refusal before the work).
    void ReportFailure(const std::string& text);

    bool cancelRequested_ = false;
};

}  // namespace nvxwin
