// The long work: the e-mail of the ticket, the web checks and the two downloads, with the
// installer after a package download.
#include <cstdlib>

#include "JobOutcomes.h"
#include "VaultVersions.h"
#include "nvxwin/net/INVXWBIOS.h"
#include "nvxwin/net/INVXWSendMail.h"
#include "nvxwin/net/InstallerRun.h"
#include "nvxwin/net/WebTransfers.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/LocalBackend.h"
#include "nvxwin/usecases/TransferSize.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/INVXVAULTInfo.h"

namespace nvxwin::usecases {
namespace {

// The empty text when the settings that `use` needs are there (a connection type not chosen yet
// gets its default, in memory only); otherwise why not.
std::string MissingSettings(INVXVAULTInfo& info, SettingsUse use) {
    auto& network = *info.VaultNetwork();
    network.LoadValues(false);
    ApplyDefaultConnectionType(network, *info.VaultSystem());
    if (SettingsMissing(network, use))
        return LoadText(txt::kMsgMissingOptions);
    return {};
}

// One web transfer, with the version found stored in the BIOS or package model as the progress
// window does. After a package download `installer` is the installer's command line.
JobResult Transfer(INVXVAULTInfo& info, const WebTransfer& transfer, JobEvents& events,
                   std::string* installer = nullptr) {
    if (std::string missing = MissingSettings(info, SettingsUse::Web); !missing.empty())
        return Failed(missing);
    INVXWBIOS bios;
    bios.QueryAction = [&](bool& cancel) { cancel = cancel || events.cancelled(); };
    bool sizeKnown = false;
    bios.Progress = [&](std::int32_t value) {
        // The size is known once the search has found the package: the download follows.
        if (transfer.download && !sizeKnown)
            if (const double kib = SizeInKiB(bios.NewVersionSize()); kib > 0) {
                sizeKnown = true;
                events.transferSize(kib * 1024);
            }
        events.progress(value);
    };
    bios.RuntimeError = [&](const std::string& description) { events.note(description); };
    events.step(LoadText(txt::kMsgPleaseWait));
    std::int32_t packageType = transfer.packageType;
    if (transfer.download)
        bios.Download(info.VaultNetwork().get(), packageType);
    else
        bios.GetVersion(info.VaultNetwork().get(), packageType);
    if (transfer.packageType == 0) {
        info.VaultBIOS()->WebVersion(bios.NewVersion());
        info.VaultBIOS()->WebVersionSize(bios.NewVersionSize());
    } else {
        info.VaultNvx()->WebVersion(bios.NewVersion());
        info.VaultNvx()->WebVersionSize(bios.NewVersionSize());
    }
    switch (bios.ErrorCode()) {
        case INVXWBIOS::kSuccess:
            if (installer && bios.Brain())
                *installer = bios.Brain()->NvxUpdateCommandLine();
            return {kJobDone, "", {}};
        case INVXWBIOS::kNotAvailable:
            return {kJobNotAvailable,
                    LoadText(transfer.notAvailableText ? transfer.notAvailableText : txt::kMsgNotAvailable),
                    {}};
        case INVXWBIOS::kCancelled:
            return Interrupted();
        default:
            return Failed(LoadText(transfer.failedHeadline) + "\n" + bios.ErrorDescription());
    }
}

}  // namespace

JobResult LocalBackend::SendTicket(JobEvents& events) {
    return Guarded([&] {
        RequireVault();
        INVXVAULTInfo info;
        auto& ticket = *info.VaultSupportTicket();
        if (!ticket.IsPresent())
            return Failed(ticket.LastError().empty()
                              ? "The utility partition holds no support ticket (qmsuppt.txt)."
                              : ticket.LastError());
        if (std::string missing = MissingSettings(info, SettingsUse::Mail); !missing.empty())
            return Failed(missing);
        INVXWSendMail mail;
        mail.QueryAction = [&](bool& cancel) { cancel = cancel || events.cancelled(); };
        mail.Progress = [&](std::int32_t value) { events.progress(value); };
        events.step(LoadText(txt::kTitleSendByMail));
        events.transferSize(static_cast<double>(ticket.SupportTicket().size()));
        // The error code tells a cancel from a failure; the result alone does not.
        static_cast<void>(mail.SendMail(*info.VaultNetwork(), ticket, *info.VaultSystem()));
        switch (mail.ErrorCode()) {
            case INVXWSendMail::kSent:
                return JobResult{kJobDone, "", {{"recipient", FromLatin1(info.VaultNetwork()->MessageTo())}}};
            case INVXWSendMail::kCancelled:
                return Interrupted();
            default:
                return Failed(LoadText(txt::kMsgSendSupportTicketFailed) + "\n" + mail.ErrorDescription());
        }
    });
}

JobResult LocalBackend::CheckVersion(UpdateKind kind, JobEvents& events) {
    return Guarded([&] {
        RequireVault();
        INVXVAULTInfo info;
        JobResult result = Transfer(info, WebTransferFor(kind == UpdateKind::Package, false), events);
        result.fields = VaultVersions(info, kind);
        return result;
    });
}

JobResult LocalBackend::DownloadBIOS(JobEvents& events) {
    return Guarded([&] {
        RequireVault();
        INVXVAULTInfo info;
        JobResult result = Transfer(info, WebTransferFor(false, true), events);
        result.fields = VaultVersions(info, UpdateKind::BIOS);
        return result;
    });
}

JobResult LocalBackend::UpdatePackage(JobEvents& events) {
    return Guarded([&] {
        RequireVault();
        INVXVAULTInfo info;
        std::string installer;
        JobResult result = Transfer(info, WebTransferFor(true, true), events, &installer);
        if (result.code != kJobDone) {
            result.fields = VaultVersions(info, UpdateKind::Package);
            return result;
        }
        // The last point where a cancel counts: once started, the installer runs to its end.
        if (events.cancelled())
            return Interrupted();
        events.step(LoadText(txt::kMsgProcessingFiles));
        const auto [program, arguments] = SplitCommandLine(installer);
        const std::string failure = InstallerFailure(program, arguments);
        events.progress(1000);
        // What the installer may have replaced is read again, after a failure too.
        info.VaultBIOS()->LoadValues();
        result.fields = VaultVersions(info, UpdateKind::Package);
        if (!failure.empty())
            return Failed(LoadText(txt::kTitleUpdateFailed) + "\n" + failure);
        return result;
    });
}

}  // namespace nvxwin::usecases
