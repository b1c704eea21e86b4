/*
 * Shared pieces for commands that run a use-case flow: a pre-check that the BIOS password can be
 * given, the report of an offline-run outcome, and the version display for one update kind with a
 * caller-given formatter.
 */
#include "nvxcli/FlowCommands.h"

#include <unistd.h>

#include "nvxcli/ExitCodes.h"
#include "nvxcli/Questions.h"

namespace nvxcli {

using nvxwin::usecases::flows::FlowOutcome;

void RequireAnswersForOfflineRun(BackendContext& context) {
    RequireAnswers(context.args);
    // Fails with kUsage only when a BIOS password is needed, --password-stdin is absent and stdin
    // is not a terminal, since no prompt could then be answered.
    if (!context.args.Has("--password-stdin") && !::isatty(STDIN_FILENO) &&
        context.backend.BIOSPasswordNeeded())
        throw Stop{kUsage,
                   "a BIOS administrator password is set and standard input is not a terminal: pass "
                   "--password-stdin and give it on standard input"};
}

int ShowOfflineRun(Output& out, const FlowOutcome& outcome) {
    const nlohmann::json fields = {{"scheduled", outcome.scheduled}, {"restarting", outcome.restarting}};
    // A failed outcome still reports the scheduled and restarting fields next to its text.
    if (outcome.code != kDone) {
        out.Result(outcome.code, Output::Plain(outcome.text), fields);
        return outcome.code;
    }
    out.Result(kDone,
               outcome.restarting ? "The update is scheduled; the computer restarts now."
                                  : "The update is scheduled; it runs at the next start of the computer.",
               fields);
    return kDone;
}

int ShowVersionInfo(BackendContext& context, nvxwin::usecases::UpdateKind kind, const char* key,
                    const std::function<std::string(const nlohmann::json&)>& describe) {
    TerminalQuestions questions(context.args, context.out);
    auto events = OutputEvents(context.out);
    const FlowOutcome outcome =
        nvxwin::usecases::flows::VersionInfo(context.backend, questions, events, kind);
    nlohmann::json versions = nlohmann::json::object();
    // "installed" is kept only for BIOS; each missing version becomes "" so describe can call
    // get<std::string> on every key.
    for (const char* field : {"installed", "vault", "web", "web_size"})
        if (kind == nvxwin::usecases::UpdateKind::BIOS || std::string(field) != "installed")
            versions[field] = outcome.versions.count(field) ? outcome.versions.at(field) : "";
    // The describe text is shown for done and not-available; a not-available result carries the
    // versions but no message.
    if (outcome.code == kDone || outcome.code == kNotAvailable)
        context.out.Text(describe(versions));
    context.out.Result(outcome.code, outcome.code == kNotAvailable ? "" : Output::Plain(outcome.text),
                       {{key, versions}});
    return outcome.code;
}

// For example web "1.2" and web_size "35 MB" give "1.2 (35 MB)"; both keys must hold strings or
// get throws.
std::string WebVersionWithSize(const nlohmann::json& versions) {
    return versions["web"].get<std::string>() + " (" + versions["web_size"].get<std::string>() + ")";
}

}  // namespace nvxcli
