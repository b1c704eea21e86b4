/*
 * Holds the closing steps shared by the BIOS flash and the ticket refresh. PasswordForRun asks for
 * the password only when the Backend needs one. ScheduleAndRestart schedules the run; with
 * restart, it writes the RunOnce entry before calling Restart, so the program comes back after the
 * restart. Stopped is the shared cancelled outcome.
 */
#include "OfflineSteps.h"

#include "nvxwin/core/modAPI.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/OfflineUpdate.h"

namespace nvxwin::usecases::flows {

FlowOutcome Stopped() {
    return {kJobCancelled, LoadText(txt::kMsgProcessInterrupted), false, false, {}};
}

std::optional<std::string> PasswordForRun(Backend& backend, Questions& questions, const std::string& title) {
    if (!backend.BIOSPasswordNeeded())
        return std::string();
    return questions.BIOSPassword(title);
}

FlowOutcome ScheduleAndRestart(Backend& backend, JobEvents& events, OfflineRun run, bool clearBIOSSettings,
                               const std::string& password, bool restart) {
    // A cancel is honoured only before scheduling; once scheduled, it no longer undoes the run.
    if (events.cancelled())
        return Stopped();
    const JobResult scheduled = backend.ScheduleOfflineRun(run, clearBIOSSettings, password, events);
    // The outcome counts as scheduled only when the job returned kJobDone.
    FlowOutcome outcome{scheduled.code, scheduled.text, scheduled.code == kJobDone, false, {}};
    if (!outcome.scheduled || !restart)
        return outcome;
    // Scheduled: a Ctrl-C from here on only leaves the restart to the user.
    const OfflineJob job = run == OfflineRun::BIOSFlash ? OfflineJob::BIOSFlash : OfflineJob::SupportTicket;
    // When the RunOnce entry cannot be written, no restart is attempted, and the outcome still
    // reports the run as scheduled.
    if (!WriteRunOnceEntry(RestartReason(job)))
        return {kJobFailed, RestartFailedText(), true, false, {}};
    try {
        backend.Restart();
    } catch (const Refusal& refusal) {
        // Only a Failed refusal is turned into an outcome; any other kind is passed on to the
        // caller.
        if (refusal.kind != RefusalKind::Failed)
            throw;  // not allowed: the front end says so as for every refusal
        return {kJobFailed, refusal.what(), true, false, {}};
    }
    outcome.restarting = true;
    return outcome;
}

}  // namespace nvxwin::usecases::flows
