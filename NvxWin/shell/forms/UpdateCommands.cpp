#include "nvxwin/forms/UpdateCommands.h"

#include <QCheckBox>
#include <QRadioButton>

#include "nvxwin/forms/Commands.h"
#include "nvxwin/forms/FlowWindows.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmNvxInfo.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/usecases/flows/Flows.h"

namespace nvxwin {
namespace {

namespace flows = usecases::flows;

// The connection dialog in front of a web action; false when the user cancelled it. With
// `confirmOnly` it only shows the settings (and lets them be changed): the flow runs the action.
bool RunDownloadDialog(QWidget* parent, bool getInfoOnly, bool getNvx, bool confirmOnly) {
    frmBIOSDownLoad download(parent);
    download.GetInfoOnly = getInfoOnly;
    download.bGetNvx = getNvx;
    download.ConfirmOnly = confirmOnly;
    forms::ShowModal(download);
    return !download.ActionCanceled;
}

// Runs an off-line flow to its end: a restart ends the program; a failure or a refusal (the Vault
// cannot be used, polkit said no) says why in the error box and leaves it open; a No or a Cancel
// (a cancelled download was told already) ends it quietly.
template <typename Flow>
void RunOfflineFlow(frmMain& main, Flow flow) {
    flows::FlowOutcome outcome;
    try {
        outcome = flow();
    } catch (const usecases::Refusal& refusal) {
        forms::ErrorBox(refusal.what());
        return;
    }
    if (outcome.restarting)
        main.close();
    else if (outcome.code != usecases::kJobDone && outcome.code != usecases::kJobCancelled)
        forms::ErrorBox(outcome.text);
}

// The versions a check found stand in the information windows until the next one (the progress
// window keeps them).
void ShowVersionInfo(frmMain& main, usecases::UpdateKind kind) {
    forms::WindowQuestions questions(&main);
    const bool bios = kind == usecases::UpdateKind::BIOS;
    questions.beforeConnecting = [&] { return RunDownloadDialog(&main, true, !bios, true); };
    forms::ProgressBackend backend(&main, true);
    usecases::JobEvents events;
    flows::VersionInfo(backend, questions, events, kind);
    if (bios) {
        frmBIOSInfo info(&main);
        forms::ShowModal(info);
    } else {
        frmNvxInfo info(&main);
        info.GetInfoOnly = true;
        forms::ShowModal(info);
    }
}

}  // namespace

void UpdateSupportTicketCommand(frmMain& main) {
    forms::WindowQuestions questions(&main);
    usecases::JobEvents events;
    RunOfflineFlow(main, [&] { return flows::TicketRefresh(TheBackend(), questions, events); });
}

void BIOSDownloadCommand(frmMain& main) {
    RunDownloadDialog(&main, false, false, false);
}

void BIOSUpdateCommand(frmMain& main) {
    flows::BIOSUpdateChoice choice;
    try {
        frmUpdateBIOS window(&main);  // reads whether this is a notebook, which always clears
        forms::ShowModal(window);
        if (window.Canceled)
            return;
        choice.useCurrent = window.optCurrent->isChecked();
        choice.clearSettings = window.chkClear->isChecked();
    } catch (const usecases::Refusal& refusal) {
        forms::ErrorBox(refusal.what());
        return;
    }
    // The connection is shown before the download, which the flow runs behind the progress window.
    if (!choice.useCurrent && !RunDownloadDialog(&main, false, false, true))
        return;
    forms::WindowQuestions questions(&main);
    forms::ProgressBackend backend(&main, false);  // the flow tells a failed download, then asks
    usecases::JobEvents events;
    RunOfflineFlow(main, [&] { return flows::BIOSUpdate(backend, questions, events, choice); });
}

void BIOSInfoCommand(frmMain& main) {
    ShowVersionInfo(main, usecases::UpdateKind::BIOS);
}

void PackageUpdateCommand(frmMain& main) {
    RunDownloadDialog(&main, false, true, false);
}

void PackageInfoCommand(frmMain& main) {
    ShowVersionInfo(main, usecases::UpdateKind::Package);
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
