// nvx bios: BIOS Info, BIOS Download and BIOS Update as the main window's commands do them.
#include "nvxcli/Commands.h"
#include "nvxcli/Questions.h"
#include "nvxcli/Restart.h"
#include "nvxcli/TerminalText.h"
#include "nvxcli/WebActions.h"
#include "nvxwin/vault/FlashRules.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxcli {
namespace {

nlohmann::json Versions(const Context& context) {
    auto& bios = *context.info.VaultBIOS();
    bios.LoadValues();
    return {{"installed", bios.SystemVersion()},
            {"vault", bios.VAULTVersion()},
            {"web", bios.WebVersion()},
            {"web_size", bios.WebVersionSize()}};
}

std::string VersionsText(const nlohmann::json& versions) {
    return Output::Lines(
        {{Text(nvxwin::txt::kTipInstalledBIOSVersion), versions["installed"].get<std::string>()},
         {Text(nvxwin::txt::kTipBIOSVersionInUtilityPartition), versions["vault"].get<std::string>()},
         {Text(nvxwin::txt::kTipBIOSVersionOnWeb), WebVersionWithSize(versions)}});
}

int Info(Context& context) {
    return VersionInfo(
        context, nvxwin::WebTransferFor(false, false), "bios", [&] { return Versions(context); },
        VersionsText);
}

int Download(BackendContext& context) {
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

int Update(Context& context) {
    RequireAnswersForUpdate(context);
    bool cannotDownload = false;
    if (!context.args.Has("--current")) {
        RequireSettings(context, nvxwin::SettingsUse::Web);
        std::string text;
        const int code = RunTransfer(context, nvxwin::WebTransferFor(false, true), text);
        if (code == kCancelled)
            throw Stop{code, text};
        cannotDownload = code != kDone;
        if (cannotDownload)
            context.out.Text(text);
    }
    if (cannotDownload && !Confirm(context, Text(nvxwin::txt::kMsgProceedWithCurrentBIOS)))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    auto& bios = *context.info.VaultBIOS();
    if (!bios.CanUpdate())
        throw Stop{kNotAvailable, Text(nvxwin::txt::kMsgDownloadNewBIOSFirst)};
    const bool meridian = nvxwin::IsMeridian(*context.info.VaultSystem());
    if (!Confirm(context, nvxwin::FlashConfirmationText(nvxwin::ReadFlashRequirements(), meridian)))
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
    if (meridian)
        BIOSPasswordStep(context);
    return ScheduleAndRestart(context, nvxwin::OfflineJob::BIOSFlash, context.args.Has("--clear"));
}

}  // namespace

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
        {"bios",
         "download",
         "",
         "downloads a newer BIOS image into the Vault",
         {},
         {},
         0,
         0,
         nullptr,
         Download},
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
