#pragma once
// The progress window behind every web action. A dialog sets the action word and shows it
// modally; half a second later the window runs the action, drives its bar (0 to 1000) from the
// action's progress, offers Cancel, reports the outcome, and hides, which returns control to
// the dialog. The action words: "SENDMAIL", "BIOSINFO", "DWLDBIOS", "NVXINFO", "DWLDNVX"; any
// other word just hides the window.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace nvxwin {

namespace ui {
class Timer;
}
class INVXWBIOS;
class INVXWSendMail;

class frmProcessing : public QDialog {
    Q_OBJECT
public:
    explicit frmProcessing(QWidget* parent = nullptr);
    ~frmProcessing() override;

    std::string Action;        // set by the caller before showing
    QPointer<QWidget> Caller;  // the dialog that started the action; released when it ends
    bool ActionCancelled = false;
    bool CannotDownload = false;  // a BIOS or package action ended with -100 or an error
    std::string NvxUpdateCommandLine;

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
    void QueryAction(bool& Cancel);
    void ShowProgress(std::int32_t ProgressStatus);
    void ReportCancel();

    bool cancelRequested_ = false;
    std::unique_ptr<INVXWSendMail> sendMail_;
    std::unique_ptr<INVXWBIOS> bios_;
};

}  // namespace nvxwin
