#pragma once
// `vault = auto`: the Vault folder is the utility partition, found on the machine's disks, where
// it is mounted, or mounted by us in a private folder for as long as the process runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nvx/partition/Mounter.h"

namespace nvx::partition {

struct DiscoveryOptions {
    std::string label = "QMVAULT";   // the FAT label of the utility partition
    std::vector<std::string> disks;  // what to probe; empty: the machine's whole disks
    std::string mountinfo = "/proc/self/mountinfo";
    std::string mountFolder = "/run/nvxwin";  // root-only folder for the mounts we make
};

// Receives one line for the log: which partition was chosen, or why none.
using LogLine = std::function<void(const std::string&)>;

// A found utility partition: its folder, and the mount we made for it (undone on destruction).
class DiscoveredVault {
public:
    DiscoveredVault(std::string folder, std::shared_ptr<Mounter> mounter, bool mountedByUs, LogLine log);
    ~DiscoveredVault();
    DiscoveredVault(const DiscoveredVault&) = delete;
    DiscoveredVault& operator=(const DiscoveredVault&) = delete;

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::shared_ptr<Mounter> mounter_;
    bool mountedByUs_;
    LogLine log_;
};

// Finds the utility partition; nothing when there is none or it cannot be mounted, with the
// reason logged.
std::unique_ptr<DiscoveredVault> DiscoverVault(const DiscoveryOptions& options,
                                               std::shared_ptr<Mounter> mounter, const LogLine& log);

// The process's Vault folder under `vault = auto`: discovered once for these options and kept
// (with any mount we made) until the process ends or the options change.
std::optional<std::string> AutoVaultFolder(const DiscoveryOptions& options);

// Why the last AutoVaultFolder found no Vault, as the log said it ("no utility partition ... on
// /dev/sda", "cannot mount ..."); empty when it found one or has not run.
std::string AutoVaultProblem();

// Tests: the mounter, with the folder for its mounts in place of the options' (null and empty:
// the real ones), and the log that AutoVaultFolder uses from now on; and forgetting what it found
// (which unmounts what it mounted).
void SetAutoMounter(std::shared_ptr<Mounter> mounter, std::string mountFolder = {});
void SetAutoLog(LogLine log);
void ForgetAutoVault();

}  // namespace nvx::partition
