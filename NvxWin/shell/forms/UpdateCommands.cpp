#include "nvxwin/forms/UpdateCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "nvxwin/core/BIOSPassword.h"
#include "nvxwin/forms/ActionSettings.h"
#include "nvxwin/forms/Commands.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmBIOSPwd.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmNvxInfo.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
#include "nvxwin/state/AppState.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/UiServices.h"
#include "nvxwin/vault/OfflineUpdate.h"

namespace nvxwin {
namespace {

constexpr const char* kCrLf = "\r\n";

// Yes and No, No preselected, the information icon.
bool AskYes(const std::string& prompt, long title) {
    return ui::Ui().MsgBox(prompt, ui::vbYesNo | ui::vbDefaultButton2 | ui::vbInformation, LoadText(title)) ==
           ui::vbYes;
}

void ErrorBox(long text) {
    ui::Ui().MsgBox(LoadText(text), ui::vbOKOnly | ui::vbCritical, LoadText(txt::kTitleError));
}

// The off-line run's outcome: a restart ends the program; a failure says why and leaves it open.
void FinishOfflineRun(frmMain& main, const OfflineOutcome& outcome) {
    if (outcome.result == OfflineOutcome::Restarting)
        main.close();
    else if (!outcome.Succeeded())
        forms::ErrorBox(outcome.text);
}

// Shows a fresh download dialog with the two flags; it is unloaded when this returns.
struct DownloadOutcome {
    bool actionCanceled = false;
    bool cannotDownload = false;
};
DownloadOutcome RunDownloadDialog(QWidget* parent, bool getInfoOnly, bool getNvx) {
    frmBIOSDownLoad download(parent);
    download.GetInfoOnly = getInfoOnly;
    download.bGetNvx = getNvx;
    forms::ShowModal(download);
    return {download.ActionCanceled, download.CannotDownload};
}

}  // namespace

bool BIOSPasswordStep(std::int16_t caption, QWidget* parent) {
    std::string password;
    if (BIOSPasswordSet()) {
        frmBIOSPwd window(parent);
        window.FormCaption = caption;
        window.Load();
        forms::ShowModal(window);
        if (window.Canceled)
            return false;
        password = forms::ToVault(window.txtBIOSPwd->text());  // the firmware takes ANSI text
    }
    if (!BIOSPasswordAccepted(std::move(password))) {
        ErrorBox(txt::kMsgInvalidPassword);
        return false;
    }
    return true;
}

void UpdateSupportTicketCommand(frmMain& main) {
    const int answer =
        ui::Ui().MsgBox(LoadText(txt::kMsgRestartNeeded) + kCrLf + LoadText(txt::kMsgSaveFilesFirst) + kCrLf +
                            LoadText(txt::kMsgContinue),
                        ui::vbYesNoCancel | ui::vbDefaultButton3 | ui::vbInformation,
                        LoadText(txt::kTitleUpdateSupportTicket));
    if (answer == ui::vbCancel)
        return;
    if (forms::IsMeridian() && !BIOSPasswordStep(txt::kTitleUpdateSupportTicket, &main))
        return;
    // Prepares the off-line run whatever the answer; No leaves it for the user's next restart.
    // When it could not be prepared a restart would only boot into the Vault for nothing.
    FinishOfflineRun(main,
                     ScheduleOfflineRun(VaultInfo(), OfflineJob::SupportTicket, false, answer == ui::vbYes));
}

void BIOSDownloadCommand(frmMain& main) {
    RunDownloadDialog(&main, false, false);
}

void BIOSUpdateCommand(frmMain& main) {
    bool useCurrent = false;
    bool clearSettings = false;
    {
        frmUpdateBIOS choice(&main);
        forms::ShowModal(choice);
        if (choice.Canceled)
            return;
        useCurrent = choice.optCurrent->isChecked();
        clearSettings = choice.chkClear->isChecked();
    }

    bool cannotDownload = false;
    if (!useCurrent) {
        const DownloadOutcome outcome = RunDownloadDialog(&main, false, false);
        cannotDownload = outcome.cannotDownload;
        if (!cannotDownload && outcome.actionCanceled)
            return;
    }
    if (cannotDownload && !AskYes(LoadText(txt::kMsgProceedWithCurrentBIOS), txt::kTitleUpdateBIOS))
        return;

    VaultBIOS& bios = *VaultInfo().VaultBIOS();
    if (!bios.CanUpdate()) {
        ErrorBox(txt::kMsgDownloadNewBIOSFirst);
        return;
    }
    const bool meridian = forms::IsMeridian();
    if (!AskYes(FlashConfirmationText(ReadFlashRequirements(), meridian), txt::kTitleUpdateBIOS))
        return;
    if (meridian && !BIOSPasswordStep(txt::kTitleUpdateBIOS, &main))
        return;
    FinishOfflineRun(main, ScheduleOfflineRun(VaultInfo(), OfflineJob::BIOSFlash, clearSettings, true));
}

void BIOSInfoCommand(frmMain& main) {
    if (AskYes(LoadText(txt::kMsgBIOSCheckNeedsConnection) + kCrLf + LoadText(txt::kMsgConnectNow),
               txt::kTipBIOSInfo))
        RunDownloadDialog(&main, true, false);
    frmBIOSInfo info(&main);
    forms::ShowModal(info);
}

void PackageUpdateCommand(frmMain& main) {
    RunDownloadDialog(&main, false, true);
}

void PackageInfoCommand(frmMain& main) {
    if (AskYes(LoadText(txt::kMsgNorvexCheckNeedsConnection) + kCrLf + LoadText(txt::kMsgConnectNow),
               txt::kTitleNorvexInfo))
        RunDownloadDialog(&main, true, true);
    frmNvxInfo info(&main);
    info.GetInfoOnly = true;
    forms::ShowModal(info);
}

void InstallUpdateCommands() {
    SetCommandHandler(LaterCommand::UpdateSupportTicket, UpdateSupportTicketCommand);
    SetCommandHandler(LaterCommand::BIOSDownload, BIOSDownloadCommand);
    SetCommandHandler(LaterCommand::BIOSUpdate, BIOSUpdateCommand);
    SetCommandHandler(LaterCommand::BIOSInfo, BIOSInfoCommand);
    SetCommandHandler(LaterCommand::PackageUpdate, PackageUpdateCommand);
    SetCommandHandler(LaterCommand::PackageInfo, PackageInfoCommand);
}

}  // namespace nvxwin
