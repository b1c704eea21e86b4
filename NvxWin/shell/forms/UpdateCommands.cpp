#include "nvxwin/forms/UpdateCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "nvx/system/Profile.h"
#include "nvx/wsp/Library.h"
#include "nvxwin/AppState.h"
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
#include "nvxwin/modAPI.h"
#include "nvxwin/modNVXW.h"
#include "nvxwin/ui/UiServices.h"
#include "nvxwin/vault/clsFile.h"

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

// The off-line run is prepared: restart and end, as the user agreed. A restart that cannot be
// asked for would end the program with nothing happening, so it stays open and says so.
void RestartAndEnd(frmMain& main, const std::string& reason) {
    if (ScheduleRestart(reason)) {
        main.close();
        return;
    }
    forms::ErrorBox(
        "The computer could not be restarted: the program's RunOnce entry could not be written or "
        "the restart command failed. Restart it yourself; the update runs at the next start.");
}

// An off-line run that could not be scheduled: "Update Failed" and why.
void UpdateFailedBox(const std::string& reason) {
    forms::ErrorBox(LoadText(txt::kTitleUpdateFailed) + (reason.empty() ? "" : kCrLf + reason));
}

std::string Flag(const std::string& value) {
    const std::string trimmed = TrimBlanks(value);
    if (trimmed.empty())
        return {};
    const char c = trimmed[0];
    return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
}

// The line of a requirement for flag "Y" or "N"; any other flag adds nothing.
void AddRequirement(std::string& text, const std::string& flag, long yesText, long noText) {
    if (flag == "Y")
        text += LoadText(yesText) + kCrLf;
    else if (flag == "N")
        text += LoadText(noText) + kCrLf;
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

FlashRequirements ReadFlashRequirements() {
    FlashRequirements requirements;
    clsFile copy;  // the local copy goes with it
    if (!copy.getFile("flashbio\\info.ini"))
        return requirements;
    auto read = [&](const char* key) {
        return Flag(nvx::sys::GetPrivateProfileString("Requirements", key, "", copy.szOSPathName, 300));
    };
    requirements.AC = read("AC");
    requirements.Docked = read("Docked");
    requirements.Reset = read("Reset");
    requirements.ResetDock = read("ResetDock");
    return requirements;
}

std::string FlashConfirmationText(const FlashRequirements& requirements, bool meridian) {
    std::string text = LoadText(txt::kMsgNewBIOSAboutToInstall) + kCrLf + LoadText(txt::kMsgEnsureSuccess) +
                       kCrLf + LoadText(txt::kMsgDoNotInterrupt) + kCrLf;
    AddRequirement(text, requirements.AC, txt::kMsgAttachACAdapter, txt::kMsgDoNotAttachACAdapter);
    AddRequirement(text, requirements.Docked, txt::kMsgMustBeDocked, txt::kMsgMustNotBeDocked);
    AddRequirement(text, requirements.Reset, txt::kMsgResetNotebookAfter, txt::kMsgDoNotResetNotebookAfter);
    AddRequirement(text, requirements.ResetDock, txt::kMsgResetDockAfter, txt::kMsgDoNotResetDockAfter);
    text += kCrLf;
    if (meridian)
        text += LoadText(txt::kMsgCaution) + " " + LoadText(txt::kMsgDoNotTouchDuringUpdate) + " " +
                LoadText(txt::kMsgInterruptionMayDamage) + kCrLf;
    return text + LoadText(txt::kMsgRestartNeeded) + kCrLf + LoadText(txt::kMsgSaveFilesFirst) + kCrLf +
           LoadText(txt::kMsgContinue);
}

bool BIOSPasswordStep(std::int16_t caption, QWidget* parent) {
    const auto library = nvx::wsp::BoundLibrary();  // a missing library fails the check below
    std::string password;
    if (library && library->iAPP() != 0) {
        frmBIOSPwd window(parent);
        window.FormCaption = caption;
        window.Load();
        forms::ShowModal(window);
        if (window.Canceled)
            return false;
        password = forms::ToVault(window.txtBIOSPwd->text());  // the firmware takes ANSI text
    }
    const bool accepted = library && library->preBoot(TrimBlanks(password)) == -1;
    password.assign(password.size(), '\0');
    if (!accepted) {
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
    const auto ticket = VaultInfo().VaultSupportTicket();
    if (!ticket->Update(VaultInfo().VaultSystem()->SystemType())) {
        UpdateFailedBox(ticket->LastError());
        return;
    }
    if (answer == ui::vbYes)
        RestartAndEnd(main, "UPDATE_ST");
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
    if (!bios.Update(clearSettings)) {
        UpdateFailedBox(bios.LastError());
        return;
    }
    RestartAndEnd(main, "UPDATE_BIOS");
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
