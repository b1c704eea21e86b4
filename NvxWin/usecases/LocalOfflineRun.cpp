// The end of the two off-line updates: what the flash asks first, the BIOS password checked by
// the firmware, the off-line run scheduled in the Vault, and the restart.
#include "JobOutcomes.h"
#include "VaultVersions.h"
#include "nvxwin/core/BIOSPassword.h"
#include "nvxwin/core/modAPI.h"
#include "nvxwin/usecases/FirmwarePassword.h"
#include "nvxwin/usecases/LocalBackend.h"
#include "nvxwin/vault/FlashRules.h"
#include "nvxwin/vault/INVXVAULTInfo.h"
#include "nvxwin/vault/OfflineUpdate.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin::usecases {
namespace {

// Wipes the bytes of a secret when it goes.
struct Wiped {
    std::string bytes;
    ~Wiped() { bytes.assign(bytes.size(), '\0'); }
};

}  // namespace

Fields LocalBackend::Versions(UpdateKind kind) {
    RequireVault();
    INVXVAULTInfo info;
    return VaultVersions(info, kind);
}

FlashPlan LocalBackend::BIOSFlashPlan() {
    RequireVault();
    INVXVAULTInfo info;
    FlashPlan plan;
    plan.canUpdate = info.VaultBIOS()->CanUpdate();
    plan.confirmation = FlashConfirmationText(ReadFlashRequirements(), IsMeridian(*info.VaultSystem()));
    return plan;
}

bool LocalBackend::BIOSPasswordNeeded() {
    RequireVault();
    INVXVAULTInfo info;
    return IsMeridian(*info.VaultSystem()) && BIOSPasswordSet();
}

JobResult LocalBackend::ScheduleOfflineRun(OfflineRun run, bool clearBIOSSettings,
                                           const std::string& biosPassword, JobEvents& events) {
    if (clearBIOSSettings && run != OfflineRun::BIOSFlash)
        throw Refusal(RefusalKind::InvalidArgument, "the BIOS settings are cleared only with a BIOS flash");
    Wiped password{FirmwarePassword(biosPassword)};
    return Guarded([&] {
        RequireVault();
        if (events.cancelled())
            return Interrupted();
        INVXVAULTInfo info;
        // Only the maker's notebooks ask the firmware; elsewhere the flash needs no password.
        if (IsMeridian(*info.VaultSystem()) && !BIOSPasswordAccepted(std::move(password.bytes)))
            return Failed(LoadText(txt::kMsgInvalidPassword));
        const OfflineJob job =
            run == OfflineRun::BIOSFlash ? OfflineJob::BIOSFlash : OfflineJob::SupportTicket;
        const OfflineOutcome outcome = ScheduleOfflineJob(info, job, clearBIOSSettings);
        if (!outcome.Succeeded())
            return Failed(outcome.text);
        return JobResult{kJobDone, "", {{"scheduled", "true"}}};
    });
}

void LocalBackend::Restart() {
    if (!RequestRestart())
        throw Refusal(RefusalKind::Failed, RestartFailedText());
}

}  // namespace nvxwin::usecases
