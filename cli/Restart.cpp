/*
 * Steps for updates that run at the next start of the computer: the BIOS password check, the check
 * that needed answers can be given, and scheduling the offline run with an optional restart.
 */
#include "nvxcli/Restart.h"

#include <unistd.h>

#include "nvxcli/Cancel.h"
#include "nvxcli/Questions.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/core/BIOSPassword.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxcli {

void BIOSPasswordStep(const Context& context) {
    std::string password;
    // Asked only when a password is set; otherwise the empty password goes to
    // BIOSPasswordAccepted.
    if (nvxwin::BIOSPasswordSet())
        password = ReadPassword(context, "BIOS administrator password");
    if (!nvxwin::BIOSPasswordAccepted(std::move(password)))
        throw Stop{kFailed, Text(nvxwin::txt::kMsgInvalidPassword)};
}

void RequireAnswersForUpdate(const Context& context) {
    RequireAnswers(context);
    // A password prompt is expected only on a Meridian Vault system with a BIOS password set, so
    // only then is a non-terminal stdin without --password-stdin an error.
    if (nvxwin::IsMeridian(*context.info.VaultSystem()) && nvxwin::BIOSPasswordSet() &&
        !context.args.Has("--password-stdin") && !::isatty(STDIN_FILENO))
        throw Stop{kUsage,
                   "a BIOS administrator password is set and standard input is not a terminal: pass "
                   "--password-stdin and give it on standard input"};
}

int ScheduleAndRestart(const Context& context, nvxwin::OfflineJob job, bool clearBIOSSettings) {
    // The last cancel check: after scheduling begins, a signal no longer stops it.
    StopIfCancelled();
    const bool restart = !context.args.Has("--no-restart");
    const nvxwin::OfflineOutcome outcome =
        nvxwin::ScheduleOfflineRun(context.info, job, clearBIOSSettings, restart);
    const nlohmann::json fields = {
        {"scheduled", outcome.Succeeded() || outcome.result == nvxwin::OfflineOutcome::RestartFailed},
        {"restarting", outcome.result == nvxwin::OfflineOutcome::Restarting}};
    switch (outcome.result) {
        case nvxwin::OfflineOutcome::Restarting:
            context.out.Result(kDone, "The update is scheduled; the computer restarts now.", fields);
            return kDone;
        case nvxwin::OfflineOutcome::Scheduled:
            context.out.Result(kDone, "The update is scheduled; it runs at the next start of the computer.",
                               fields);
            return kDone;
        // Every other result, RestartFailed included, fails with the outcome's text.
        default:
            context.out.Result(kFailed, Output::Plain(outcome.text), fields);
            return kFailed;
    }
}

}  // namespace nvxcli
