// nvx bios: BIOS Info, BIOS Download and BIOS Update, in the order of the main window's commands
// (the flows both front ends run).
#include "nvxcli/Commands.h"
#include "nvxcli/FlowCommands.h"
#include "nvxcli/Questions.h"
#include "nvxcli/TerminalText.h"

namespace nvxcli {
namespace {

// versions must hold strings under "installed" and "vault"; get<std::string> throws for any other
// type.
std::string VersionsText(const nlohmann::json& versions) {
    return Output::Lines(
        {{Text(nvxwin::txt::kTipInstalledBIOSVersion), versions["installed"].get<std::string>()},
         {Text(nvxwin::txt::kTipBIOSVersionInUtilityPartition), versions["vault"].get<std::string>()},
         {Text(nvxwin::txt::kTipBIOSVersionOnWeb), WebVersionWithSize(versions)}});
}

int Info(BackendContext& context) {
    return ShowVersionInfo(context, nvxwin::usecases::UpdateKind::BIOS, "bios", VersionsText);
}

int Download(BackendContext& context) {
    // Each of the four fields the backend did not return becomes an empty string, so the JSON
    // always carries all four keys. On success the message names the Vault's version; otherwise it
    // is the backend's text.
    auto events = OutputEvents(context.out);
    const auto result = context.backend.DownloadBIOS(events);
    nlohmann::json versions = nlohmann::json::object();
    for (const char* key : {"installed", "vault", "web", "web_size"})
        versions[key] = result.fields.count(key) ? result.fields.at(key) : "";
    context.out.Result(result.code,
                       result.code == kDone
                           ? "BIOS " + versions["vault"].get<std::string>() + " is in the Vault."
                           : Output::Plain(result.text),
                       {{"bios", versions}});
    return result.code;
}

int Update(BackendContext& context) {
    // The choice comes from the flags: --current uses the image already present, --clear clears
    // the settings, and the restart happens unless --no-restart is given.
    RequireAnswersForOfflineRun(context);
    TerminalQuestions questions(context.args, context.out);
    auto events = OutputEvents(context.out);
    nvxwin::usecases::flows::BIOSUpdateChoice choice;
    choice.useCurrent = context.args.Has("--current");
    choice.clearSettings = context.args.Has("--clear");
    choice.restart = !context.args.Has("--no-restart");
    return ShowOfflineRun(context.out,
                          nvxwin::usecases::flows::BIOSUpdate(context.backend, questions, events, choice));
}

}  // namespace

// Each entry ties the group "bios" and a subcommand to its usage line, its help text, the flags it
// accepts and its handler. Only info accepts --offline.
std::vector<Command> BiosCommands() {
    return {
        {"bios",
         "info",
         "[--offline]",
         "the BIOS versions: installed, in the Vault, on the web",
         {"--offline"},
         {},
         0,
         0,
         Info},
        {"bios", "download", "", "downloads a newer BIOS image into the Vault", {}, {}, 0, 0, Download},
        {"bios",
         "update",
         "[--current] [--clear] [--password-stdin] [--yes] [--no-restart]",
         "downloads (or with --current uses) the BIOS image and schedules the flash",
         {"--current", "--clear", "--password-stdin", "--no-restart"},
         {},
         0,
         0,
         Update},
    };
}

}  // namespace nvxcli
