/*
 * Runs one long job in a small modal window and reports how it ended. The caller sets Action, and
 * optionally Caller and ReportFailures, before the start timer fires 500 ms after construction.
 * The timer then runs the job and routes its steps and progress to the label and the bar. It pumps
 * events while the job runs, so a click on Cancel, Esc or the close box can raise
 * cancelRequested_, which the job polls. When the job ends, the outcome is left in Result,
 * ActionCancelled and CannotDownload, and the window hides itself.
 */
#include "nvxwin/forms/frmProcessing.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "nvx/system/EventPump.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/net/WebTransfers.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/LocalizeForm.h"
#include "nvxwin/ui/Timer.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin {

using forms::Px;
using forms::SetTag;

frmProcessing::frmProcessing(QWidget* parent) : QDialog(parent) {
    setObjectName("frmProcessing");
    SetTag(this, "1503");
    // With CustomizeWindowHint and only WindowTitleHint set, the title bar has no close box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(Px(4500), Px(1800));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    SetTag(Label1, "1704");
    Label1->setGeometry(12, 10, width() - 24, 18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // The range matches the per-mille values that events.progress passes in.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(12, 34, width() - 24, 18);
    Command1 = new QPushButton(this);
    Command1->setObjectName("Command1");
    SetTag(Command1, "1601");
    Command1->setGeometry((width() - 80) / 2, 62, 80, 24);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    LocalizeForm(this);

    // Starting the job from a timer tick leaves the caller time to set Action and show the window
    // before any work begins.
    tmrStartAction = new ui::Timer(this);
    connect(tmrStartAction, &ui::Timer::Tick, this, [this] { tmrStartAction_Timer(); });
    tmrStartAction->Interval(500);
    tmrStartAction->Enabled(true);
}

frmProcessing::~frmProcessing() = default;

void frmProcessing::Command1_Click() {
    cancelRequested_ = true;
}

// Esc only asks the job to stop; the window stays open until the job returns.
void frmProcessing::reject() {
    Command1_Click();
}

void frmProcessing::closeEvent(QCloseEvent* event) {
    Command1_Click();
    event->ignore();  // the window hides itself when the action has ended
}

void frmProcessing::tmrStartAction_Timer() {
    // The timer is stopped first, so the job runs only once per window.
    tmrStartAction->Enabled(false);
    // Any other Action runs nothing, and the window simply hides.
    if (Action == "SENDMAIL")
        RunSendMail();
    else if (FindWebTransfer(Action))
        RunTransfer();
    Caller = nullptr;
    // Hiding a dialog that is shown modally ends its modal run.
    if (isVisible())
        hide();
}

usecases::JobEvents frmProcessing::Events() {
    usecases::JobEvents events;
    events.step = [this](const std::string& step) {
        Label1->setText(QString::fromStdString(step));
        nvx::sys::PumpEvents();
    };
    events.progress = [this](int permille) { ShowProgress(permille); };
    events.note = [](const std::string& text) { ui::Ui().MsgBox(text, ui::vbOKOnly, "NvxWin"); };
    // The backend polls this to learn whether the user asked to stop.
    events.cancelled = [this] {
        nvx::sys::PumpEvents();  // once, so that a click on Cancel gets through
        return cancelRequested_;
    };
    return events;
}

void frmProcessing::ShowProgress(int permille) {
    ProgressBar1->setValue(permille);  // a value outside 0..1000 is ignored
    nvx::sys::PumpEvents();
}

void frmProcessing::ReportCancel() {
    // This flag lets the caller tell a cancelled job from a failed one.
    ActionCancelled = true;
    ui::Ui().MsgBox(LoadText(txt::kMsgProcessInterrupted), ui::vbOKOnly | ui::vbCritical,
                    LoadText(txt::kTitleCanceled));
}

void frmProcessing::ReportFailure(const std::string& text) {
    // A text with a line break opens the connection-error window, for example "No route\nTimeout"
    // becomes the heading "No route" with the detail "Timeout". A single-line text gets a plain
    // error box.
    const auto lineEnd = text.find('\n');
    if (lineEnd == std::string::npos) {
        forms::ErrorBox(text);
        return;
    }
    frmConnectionError::Show(this, QString::fromStdString(text.substr(0, lineEnd)),
                             forms::FromDetail(text.substr(lineEnd + 1)));
}

void frmProcessing::RunSendMail() {
    usecases::JobEvents events = Events();
    Result = TheBackend().SendTicket(events);
    if (Result.code == usecases::kJobCancelled)
        ReportCancel();
    else if (Result.code != usecases::kJobDone && ReportFailures)
        ReportFailure(Result.text);
}

void frmProcessing::RunTransfer() {
    const WebTransfer& transfer = *FindWebTransfer(Action);
    // A packageType of 0 selects the BIOS; any other value selects the package.
    const auto kind = transfer.packageType == 0 ? usecases::UpdateKind::BIOS : usecases::UpdateKind::Package;
    usecases::JobEvents events = Events();
    usecases::JobResult& result = Result;
    // With no download, only the version is checked. Otherwise the BIOS or the package is fetched.
    if (!transfer.download)
        result = TheBackend().CheckVersion(kind, events);
    else if (kind == usecases::UpdateKind::BIOS)
        result = TheBackend().DownloadBIOS(events);
    else
        result = TheBackend().UpdatePackage(events);

    // The versions found (or left empty by a failure) are what the information windows show.
    RememberWebVersions(kind, result.fields);
    if (result.code == usecases::kJobNotAvailable) {
        // Only a download reports "not available", while a version check stays silent; both mark
        // CannotDownload.
        if (transfer.download && ReportFailures)
            ui::Ui().MsgBox(result.text, ui::vbOKOnly | ui::vbInformation, LoadText(txt::kMsgNotAvailable));
        CannotDownload = true;
    } else if (result.code == usecases::kJobCancelled) {
        ReportCancel();
    } else if (result.code != usecases::kJobDone) {
        // A failed installer is no failed download: its own message, in an error box.
        if (const std::string failed = LoadText(txt::kTitleUpdateFailed);
            Action == "DWLDNVX" && result.text.rfind(failed + "\n", 0) == 0) {
            // For example, the title T and the text "T\nexit 3" show as "T\r\nexit 3".
            // CannotDownload stays unset, and the box appears even when ReportFailures is off.
            forms::ErrorBox(failed + "\r\n" + result.text.substr(failed.size() + 1));
        } else {
            CannotDownload = true;
            if (ReportFailures)
                ReportFailure(result.text);
        }
    }
    // A package update may have replaced the ticket and the readme, after a failure too: the main
    // window shows what the Vault holds now.
    if (Action == "DWLDNVX")
        if (frmMain* main = MainForm())
            main->ResetCommandStates();
}

}  // namespace nvxwin
