#include "nvxwin/vault/OfflineUpdate.h"

#include "nvxwin/core/modAPI.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/INVXVAULTInfo.h"

namespace nvxwin {

OfflineOutcome ScheduleOfflineRun(INVXVAULTInfo& info, OfflineJob job, bool clearBIOSSettings, bool restart) {
    OfflineOutcome outcome;
    bool scheduled = false;
    std::string reason;
    if (job == OfflineJob::SupportTicket) {
        const auto ticket = info.VaultSupportTicket();
        scheduled = ticket->Update(info.VaultSystem()->SystemType());
        reason = ticket->LastError();
    } else {
        const auto bios = info.VaultBIOS();
        scheduled = bios->Update(clearBIOSSettings);
        reason = bios->LastError();
    }
    if (!scheduled) {
        // "Update Failed" and why.
        outcome.text = LoadText(txt::kTitleUpdateFailed) + (reason.empty() ? "" : "\r\n" + reason);
        return outcome;
    }
    outcome.result = OfflineOutcome::Scheduled;
    if (!restart)
        return outcome;
    if (ScheduleRestart(job == OfflineJob::SupportTicket ? "UPDATE_ST" : "UPDATE_BIOS")) {
        outcome.result = OfflineOutcome::Restarting;
    } else {
        outcome.result = OfflineOutcome::RestartFailed;
        outcome.text =
            "The computer could not be restarted: the program's RunOnce entry could not be written or "
            "the restart command failed. Restart it yourself; the update runs at the next start.";
    }
    return outcome;
}

}  // namespace nvxwin
