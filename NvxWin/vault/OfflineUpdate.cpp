/*
 * Schedules an off-line job in the Vault, either a support-ticket update or a BIOS update, and can
 * ask for a restart so it runs at the next start. ScheduleOfflineJob hands the job to the matching
 * model and turns its failure into an "Update Failed" text with the model's reason.
 * ScheduleOfflineRun builds on it and asks for a restart only once scheduling succeeded.
 */
#include "nvxwin/vault/OfflineUpdate.h"

#include "nvxwin/core/modAPI.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/INVXVAULTInfo.h"

namespace nvxwin {

OfflineOutcome ScheduleOfflineJob(INVXVAULTInfo& info, OfflineJob job, bool clearBIOSSettings) {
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
    return outcome;
}

const char* RestartReason(OfflineJob job) {
    return job == OfflineJob::SupportTicket ? "UPDATE_ST" : "UPDATE_BIOS";
}

std::string RestartFailedText() {
    return "The computer could not be restarted: the program's RunOnce entry could not be written or "
           "the restart command failed. Restart it yourself; the update runs at the next start.";
}

OfflineOutcome ScheduleOfflineRun(INVXVAULTInfo& info, OfflineJob job, bool clearBIOSSettings, bool restart) {
    OfflineOutcome outcome = ScheduleOfflineJob(info, job, clearBIOSSettings);
    // Without a restart the job stays scheduled and runs whenever the computer next starts.
    if (!outcome.Succeeded() || !restart)
        return outcome;
    // The reason passed along names the job, so each job has its own restart request.
    if (ScheduleRestart(RestartReason(job))) {
        outcome.result = OfflineOutcome::Restarting;
    } else {
        outcome.result = OfflineOutcome::RestartFailed;
        // The job stays scheduled even here, which the text tells the user.
        outcome.text = RestartFailedText();
    }
    return outcome;
}

}  // namespace nvxwin
