#include "nvxwin/forms/UpdateCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "nvxwin/AppState.h"
#include "nvxwin/BIOSPassword.h"
#include "nvxwin/Texts.h"
#include "nvxwin/forms/ActionSettings.h"
#include "nvxwin/forms/Commands.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmBIOSPwd.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmNvxInfo.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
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
    ui::Ui().MsgBox(LoadText(text), ui::vbOKOnly | ui::vbCritical, LoadText(1500));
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
        ErrorBox(1735);
        return false;
    }
    return true;
}

void UpdateSupportTicketCommand(frmMain& main) {
    const int answer =
        ui::Ui().MsgBox(LoadText(1706) + kCrLf + LoadText(1756) + kCrLf + LoadText(1707),
                        ui::vbYesNoCancel | ui::vbDefaultButton3 | ui::vbInformation, LoadText(1505));
    if (answer == ui::vbCancel)
        return;
    if (forms::IsMeridian() && !BIOSPasswordStep(1505, &main))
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
    if (cannotDownload && !AskYes(LoadText(1830), 1509))
        return;

    VaultBIOS& bios = *VaultInfo().VaultBIOS();
    if (!bios.CanUpdate()) {
        ErrorBox(1709);
        return;
    }
    const bool meridian = forms::IsMeridian();
    if (!AskYes(FlashConfirmationText(ReadFlashRequirements(), meridian), 1509))
        return;
    if (meridian && !BIOSPasswordStep(1509, &main))
        return;
    FinishOfflineRun(main, ScheduleOfflineRun(VaultInfo(), OfflineJob::BIOSFlash, clearSettings, true));
}

void BIOSInfoCommand(frmMain& main) {
    if (AskYes(LoadText(1710) + kCrLf + LoadText(1711), 1207))
        RunDownloadDialog(&main, true, false);
    frmBIOSInfo info(&main);
    forms::ShowModal(info);
}

void PackageUpdateCommand(frmMain& main) {
    RunDownloadDialog(&main, false, true);
}

void PackageInfoCommand(frmMain& main) {
    if (AskYes(LoadText(1724) + kCrLf + LoadText(1711), 1517))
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
