// nvx package: Package info and Package update (download, then the installer) as the main
// window's commands do them.
#include "nvxcli/Cancel.h"
#include "nvxcli/Commands.h"
#include "nvxcli/FlowCommands.h"
#include "nvxcli/Questions.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/net/DialUpWarning.h"

namespace nvxcli {
namespace {

// Shows the Vault and web versions as aligned lines; ShowVersionInfo leaves out "installed" for
// the package kind.
int Info(BackendContext& context) {
    return ShowVersionInfo(
        context, nvxwin::usecases::UpdateKind::Package, "package", [](const nlohmann::json& versions) {
            return Output::Lines(
                {{Text(nvxwin::txt::kTipNorvexVersionInstalled), versions["vault"].get<std::string>()},
                 {Text(nvxwin::txt::kTipNorvexVersionOnWeb), WebVersionWithSize(versions)}});
        });
}

int Update(BackendContext& context) {
    RequireAnswers(context.args);
    // Read before the questions, because the dial-up warning depends on the current connection
    // option.
    const auto options = context.backend.Options().value;
    // Declining either question stops with kCancelled before anything is downloaded; the dial-up
    // one is asked only when connection is exactly "dial-up".
    if (!Confirm(context.args,
                 Text(nvxwin::txt::kMsgNorvexUpdateResetsOptions) + "\n" + Text(nvxwin::txt::kMsgProceed)))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    if (options.count("connection") && options.at("connection") == "dial-up" &&
        !Confirm(context.args, Output::Plain(nvxwin::DialUpDownloadWarning())))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    // The download, then the installer, which once started runs to its end.
    auto events = OutputEvents(context.out);
    const auto result = context.backend.UpdatePackage(events);
    nlohmann::json versions = nlohmann::json::object();
    // Missing fields become "" so the messages below can read them with get<std::string>.
    for (const char* key : {"vault", "web", "web_size"})
        versions[key] = result.fields.count(key) ? result.fields.at(key) : "";
    // A cancel that came once the installer ran: it was not cut, and what it did stands.
    if (result.code == kDone && CancelRequested()) {
        context.out.Result(
            kCancelled,
            Text(nvxwin::txt::kMsgProcessInterrupted) +
                "\nThe installer had already started and was let finish: the Vault holds package " +
                versions["vault"].get<std::string>() + ".",
            {{"package", versions}});
        return kCancelled;
    }
    context.out.Result(result.code,
                       result.code == kDone
                           ? "Package " + versions["vault"].get<std::string>() + " is installed in the Vault."
                           : Output::Plain(result.text),
                       {{"package", versions}});
    return result.code;
}

}  // namespace

// info accepts --offline; update has no flags of its own, since --yes is global; neither takes
// operands.
std::vector<Command> PackageCommands() {
    return {
        {"package",
         "info",
         "[--offline]",
         "the diagnostics-package versions: in the Vault, on the web",
         {"--offline"},
         {},
         0,
         0,
         Info},
        {"package",
         "update",
         "[--yes]",
         "downloads and installs a newer diagnostics package",
         {},
         {},
         0,
         0,
         Update},
    };
}

}  // namespace nvxcli
