#pragma once
// The last steps of the two updates that run off-line at the next start: the off-line run is
// scheduled in the Vault, then (when the user wants it now) the RunOnce entry is written and the
// computer asked to restart. Nothing after a step that failed: a restart would only boot into
// the Vault for nothing.
#include <string>

namespace nvxwin {

class INVXVAULTInfo;

enum class OfflineJob {
    SupportTicket,  // the diagnostics refresh the support ticket ("UPDATE_ST")
    BIOSFlash,      // the BIOS image waiting in the Vault is flashed ("UPDATE_BIOS")
};

struct OfflineOutcome {
    enum Result {
        Scheduled,       // scheduled; no restart was asked for
        Restarting,      // scheduled and the restart asked for
        ScheduleFailed,  // nothing scheduled; `text` says why
        RestartFailed,   // scheduled, but the restart command failed; `text` says so
    } result = ScheduleFailed;
    std::string text;  // for the user, in the user's language where the program has the text
    bool Succeeded() const { return result == Scheduled || result == Restarting; }
};

// Schedules the job's off-line run in the Vault: Scheduled, or ScheduleFailed and why.
OfflineOutcome ScheduleOfflineJob(INVXVAULTInfo& info, OfflineJob job, bool clearBIOSSettings);

// The RunOnce reason of a job ("UPDATE_ST", "UPDATE_BIOS"): what the program does when it comes
// back after the restart.
const char* RestartReason(OfflineJob job);

// What the user is told when the run is scheduled but the computer could not be restarted.
std::string RestartFailedText();

// ScheduleOfflineJob, then (with `restart`) the RunOnce entry and the restart, all in this
// process.
OfflineOutcome ScheduleOfflineRun(INVXVAULTInfo& info, OfflineJob job, bool clearBIOSSettings, bool restart);

}  // namespace nvxwin
