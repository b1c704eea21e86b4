/*
 * Runs the BIOS and package web checks and downloads for the commands. RequireSettings loads the
 * network values and fills in the connection type before it checks them. RunTransfer drives an
 * INVXWBIOS engine: its progress goes to Output, and its cancel question is answered by the signal
 * flag. It then stores the version found in the BIOS or package model and turns the engine's error
 * code into an exit code and closing text. VersionInfo runs that check unless --offline and then
 * reports what the models hold.
 */
#include "nvxcli/WebActions.h"

#include <cstdlib>

#include "nvxcli/Cancel.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/net/INVXWBIOS.h"
#include "nvxwin/usecases/TransferSize.h"

namespace nvxcli {

using nvxwin::INVXWBIOS;

void RequireSettings(const Context& context, nvxwin::SettingsUse use) {
    auto& network = *context.info.VaultNetwork();
    network.LoadValues(false);
    // The default connection type is applied first, so SettingsMissing judges the type that will
    // actually be used.
    nvxwin::ApplyDefaultConnectionType(network, *context.info.VaultSystem());
    if (nvxwin::SettingsMissing(network, use))
        throw Stop{kFailed, Text(nvxwin::txt::kMsgMissingOptions) +
                                " Complete them with \"nvx options set\" (see \"nvx options show\")."};
}

int RunTransfer(const Context& context, const nvxwin::WebTransfer& transfer, std::string& text,
                std::string* installerCommandLine) {
    INVXWBIOS bios;
    bios.QueryAction = CancelQuestion();
    // The transfer size is reported once, only for a download and only when SizeInKiB is positive:
    // 512 KiB becomes 524288 bytes for the rate.
    bios.Progress = [&](std::int32_t value) {
        // The size is known once the search has found the package: the download follows.
        if (transfer.download && !context.out.HasTransferSize())
            if (const double kib = nvxwin::usecases::SizeInKiB(bios.NewVersionSize()); kib > 0)
                context.out.TransferSize(kib * 1024);
        context.out.Progress(value);
    };
    // What the window shows in a box comes out as a line of its own here.
    bios.RuntimeError = [&](const std::string& description) { context.out.Text(description); };
    // The step is opened before the engine starts, so every progress value belongs to it.
    context.out.Step(Text(nvxwin::txt::kMsgPleaseWait));
    std::int32_t packageType = transfer.packageType;
    if (transfer.download)
        bios.Download(context.info.VaultNetwork().get(), packageType);
    else
        bios.GetVersion(context.info.VaultNetwork().get(), packageType);

    // transfer.packageType, not the local copy handed to the engine, picks the model: 0 is the
    // BIOS, anything else the package. The version is stored whatever the error code.
    if (transfer.packageType == 0) {
        context.info.VaultBIOS()->WebVersion(bios.NewVersion());
        context.info.VaultBIOS()->WebVersionSize(bios.NewVersionSize());
    } else {
        context.info.VaultNvx()->WebVersion(bios.NewVersion());
        context.info.VaultNvx()->WebVersionSize(bios.NewVersionSize());
    }
    switch (bios.ErrorCode()) {
        case INVXWBIOS::kSuccess:
            // The installer command line is filled only when the caller asked for it and the
            // engine has a Brain.
            if (installerCommandLine && bios.Brain())
                *installerCommandLine = bios.Brain()->NvxUpdateCommandLine();
            text.clear();
            return kDone;
        case INVXWBIOS::kNotAvailable:
            text =
                Text(transfer.notAvailableText ? transfer.notAvailableText : nvxwin::txt::kMsgNotAvailable);
            return kNotAvailable;
        case INVXWBIOS::kCancelled:
            text = Text(nvxwin::txt::kMsgProcessInterrupted);
            return kCancelled;
        // Any other code is a failure: the transfer's headline, then the engine's own description
        // on the next line.
        default:
            text = Text(transfer.failedHeadline) + "\n" + bios.ErrorDescription();
            return kFailed;
    }
}

int VersionInfo(Context& context, const nvxwin::WebTransfer& check, const char* key,
                const std::function<nlohmann::json()>& versions,
                const std::function<std::string(const nlohmann::json&)>& describe) {
    std::string text;
    int code = kDone;
    // With --offline there is no settings check and no transfer, so the code stays kDone.
    if (!context.args.Has("--offline")) {
        RequireSettings(context, nvxwin::SettingsUse::Web);
        code = RunTransfer(context, check, text);
    }
    // The versions are read after the transfer, so they include the web version just stored.
    const nlohmann::json found = versions();
    // A failure or cancel prints no version text, but the result still carries the versions under
    // key.
    if (code == kDone || code == kNotAvailable)
        context.out.Text(describe(found));
    context.out.Result(code, code == kNotAvailable ? "" : text, {{key, found}});
    return code;
}

std::string WebVersionWithSize(const nlohmann::json& versions) {
    return versions["web"].get<std::string>() + " (" + versions["web_size"].get<std::string>() + ")";
}

}  // namespace nvxcli
