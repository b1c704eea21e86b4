// nvx package: Package info and Package update (download, then the installer) as the main
// window's commands do them.
#include "nvxcli/Cancel.h"
#include "nvxcli/Commands.h"
#include "nvxcli/Questions.h"
#include "nvxcli/TerminalText.h"
#include "nvxcli/WebActions.h"
#include "nvxwin/net/DialUpWarning.h"
#include "nvxwin/net/InstallerRun.h"

namespace nvxcli {
namespace {

nlohmann::json Versions(const Context& context) {
    auto& package = *context.info.VaultNvx();
    package.LoadValues();
    return {{"vault", package.VAULTVersion()},
            {"web", package.WebVersion()},
            {"web_size", package.WebVersionSize()}};
}

int Info(Context& context) {
    return VersionInfo(
        context, nvxwin::WebTransferFor(true, false), "package", [&] { return Versions(context); },
        [](const nlohmann::json& versions) {
            return Output::Lines(
                {{Text(nvxwin::txt::kTipNorvexVersionInstalled), versions["vault"].get<std::string>()},
                 {Text(nvxwin::txt::kTipNorvexVersionOnWeb), WebVersionWithSize(versions)}});
        });
}

int Update(Context& context) {
    RequireAnswers(context);
    RequireSettings(context, nvxwin::SettingsUse::Web);
    if (!Confirm(context,
                 Text(nvxwin::txt::kMsgNorvexUpdateResetsOptions) + "\n" + Text(nvxwin::txt::kMsgProceed)))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    if (context.info.VaultNetwork()->ConnectionType() == "1" &&
        !Confirm(context, Output::Plain(nvxwin::DialUpDownloadWarning())))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    std::string text, installer;
    const int code = RunTransfer(context, nvxwin::WebTransferFor(true, true), text, &installer);
    if (code != kDone) {
        context.out.Result(code, text, {{"package", Versions(context)}});
        return code;
    }
    StopIfCancelled();  // the installer, once started, runs to its end as in the window
    context.out.Step(Text(nvxwin::txt::kMsgProcessingFiles));
    const auto [program, arguments] = nvxwin::SplitCommandLine(installer);
    const std::string failure = nvxwin::InstallerFailure(program, arguments);
    context.out.Progress(1000);
    // What the installer may have replaced is read again, after a failure too.
    context.info.VaultBIOS()->LoadValues();
    const nlohmann::json versions = Versions(context);
    if (!failure.empty()) {
        context.out.Result(kFailed, Text(nvxwin::txt::kTitleUpdateFailed) + "\n" + Output::Plain(failure),
                           {{"package", versions}});
        return kFailed;
    }
    context.out.Result(kDone,
                       "Package " + versions["vault"].get<std::string>() + " is installed in the Vault.",
                       {{"package", versions}});
    return kDone;
}

}  // namespace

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
