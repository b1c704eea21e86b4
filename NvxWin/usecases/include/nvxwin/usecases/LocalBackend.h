#pragma once
// The privileged operations done in this process, on the Qt-free core: what the service does for
// its clients, and what `nvx` does itself when it runs as root without a system bus. The caller
// runs as root in a private working folder (the tools leave their scratch files there) with the
// language of the texts already chosen.
#include "nvxwin/usecases/Backend.h"

namespace nvxwin::usecases {

class LocalBackend : public Backend {
public:
    nlohmann::json Status() override;
    Versioned<std::string> Ticket() override;
    std::string SaveComments(const Fields& fields, const std::string& version) override;
    Versioned<Fields> Options() override;
    Versioned<Fields> SaveOptions(const Fields& changes, const std::string& version) override;

    JobResult SendTicket(JobEvents& events) override;
    JobResult CheckVersion(UpdateKind kind, JobEvents& events) override;
    JobResult DownloadBIOS(JobEvents& events) override;
    JobResult UpdatePackage(JobEvents& events) override;

    Fields Versions(UpdateKind kind) override;
    FlashPlan BIOSFlashPlan() override;
    bool BIOSPasswordNeeded() override;
    JobResult ScheduleOfflineRun(OfflineRun run, bool clearBIOSSettings, const std::string& biosPassword,
                                 JobEvents& events) override;
    void Restart() override;
};

// Refusal{NoPartition} with the reason when the machine has no utility partition.
void RequireVault();

}  // namespace nvxwin::usecases
