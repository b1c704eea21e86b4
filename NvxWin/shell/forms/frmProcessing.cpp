#include "nvxwin/forms/frmProcessing.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "nvx/system/EventPump.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/ReadOnlyField.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmNvxUpdate.h"
#include "nvxwin/net/INVXWBIOS.h"
#include "nvxwin/net/INVXWSendMail.h"
#include "nvxwin/net/WebTransfers.h"
#include "nvxwin/state/AppState.h"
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
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(Px(4500), Px(1800));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    SetTag(Label1, "1704");
    Label1->setGeometry(12, 10, width() - 24, 18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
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

    tmrStartAction = new ui::Timer(this);
    connect(tmrStartAction, &ui::Timer::Tick, this, [this] { tmrStartAction_Timer(); });
    tmrStartAction->Interval(500);
    tmrStartAction->Enabled(true);
}

frmProcessing::~frmProcessing() = default;

void frmProcessing::Command1_Click() {
    cancelRequested_ = true;
}

void frmProcessing::reject() {
    Command1_Click();
}

void frmProcessing::closeEvent(QCloseEvent* event) {
    Command1_Click();
    event->ignore();  // the window hides itself when the action has ended
}

void frmProcessing::tmrStartAction_Timer() {
    tmrStartAction->Enabled(false);
    if (Action == "SENDMAIL")
        RunSendMail();
    else if (FindWebTransfer(Action))
        RunTransfer();
    Caller = nullptr;
    if (isVisible())
        hide();
}

void frmProcessing::QueryAction(bool& Cancel) {
    nvx::sys::PumpEvents();  // once, so that a click on Cancel gets through
    Cancel = cancelRequested_;
}

void frmProcessing::ShowProgress(std::int32_t ProgressStatus) {
    ProgressBar1->setValue(static_cast<int>(ProgressStatus));  // a value outside 0..1000 is ignored
}

void frmProcessing::ReportCancel() {
    ActionCancelled = true;
    ui::Ui().MsgBox(LoadText(txt::kMsgProcessInterrupted), ui::vbOKOnly | ui::vbCritical,
                    LoadText(txt::kTitleCanceled));
}

void frmProcessing::RunSendMail() {
    sendMail_ = std::make_unique<INVXWSendMail>();
    sendMail_->QueryAction = [this](bool& cancel) { QueryAction(cancel); };
    sendMail_->Progress = [this](std::int32_t value) { ShowProgress(value); };
    INVXVAULTInfo& info = VaultInfo();
    // The error code tells a cancel from a failure; the result alone does not.
    static_cast<void>(
        sendMail_->SendMail(*info.VaultNetwork(), *info.VaultSupportTicket(), *info.VaultSystem()));
    switch (sendMail_->ErrorCode()) {
        case INVXWSendMail::kSent:
            break;
        case INVXWSendMail::kCancelled:
            ReportCancel();
            break;
        default:
            frmConnectionError::Show(this, forms::T(txt::kMsgSendSupportTicketFailed),
                                     forms::FromDetail(sendMail_->ErrorDescription()));
            break;
    }
    sendMail_.reset();
}

void frmProcessing::RunTransfer() {
    const WebTransfer& transfer = *FindWebTransfer(Action);
    bios_ = std::make_unique<INVXWBIOS>();
    bios_->QueryAction = [this](bool& cancel) { QueryAction(cancel); };
    bios_->Progress = [this](std::int32_t value) { ShowProgress(value); };
    bios_->RuntimeError = [](const std::string& description) {
        ui::Ui().MsgBox(description, ui::vbOKOnly, "NvxWin");
    };
    INVXVAULTInfo& info = VaultInfo();
    std::int32_t packageType = transfer.packageType;
    if (transfer.download)
        bios_->Download(info.VaultNetwork().get(), packageType);
    else
        bios_->GetVersion(info.VaultNetwork().get(), packageType);

    // The versions found (or left empty by a failure) are what the information windows show.
    if (transfer.packageType == 0) {
        info.VaultBIOS()->WebVersion(bios_->NewVersion());
        info.VaultBIOS()->WebVersionSize(bios_->NewVersionSize());
    } else {
        info.VaultNvx()->WebVersion(bios_->NewVersion());
        info.VaultNvx()->WebVersionSize(bios_->NewVersionSize());
    }

    const std::int32_t code = bios_->ErrorCode();
    if (code == INVXWBIOS::kNotAvailable) {
        if (transfer.download) {
            ui::Ui().MsgBox(LoadText(transfer.notAvailableText), ui::vbOKOnly | ui::vbInformation,
                            LoadText(txt::kMsgNotAvailable));
        }
        CannotDownload = true;
    } else if (code == INVXWBIOS::kCancelled) {
        ReportCancel();
    } else if (code != INVXWBIOS::kSuccess) {
        CannotDownload = true;
        frmConnectionError::Show(this, forms::T(transfer.failedHeadline),
                                 forms::FromDetail(bios_->ErrorDescription()));
    } else if (Action == "DWLDNVX") {
        hide();
        if (const INVXWBrain* brain = bios_->Brain())
            NvxUpdateCommandLine = brain->NvxUpdateCommandLine();
        frmNvxUpdate update(parentWidget());
        update.NvxUpdateCommandLine = NvxUpdateCommandLine;
        forms::ShowModal(update);
    }
    bios_.reset();
}

}  // namespace nvxwin
