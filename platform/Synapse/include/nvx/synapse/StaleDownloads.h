#pragma once
// The engine's private folders in the temporary folder ("nvx-bios.XXXXXX" for a BIOS image on its
// way into the Vault, "nvx-package.XXXXXX" for a staged package) are locked (flock) by the process
// that works in them: the engine while it downloads, the installer while it installs. One that
// nobody holds was left by a process that died, and goes at the next start of the engine or the
// installer. A staged package that waits for its installer (its install.json is there) is kept
// for a day.
#include <string>

namespace nvx::synapse {

// The folder of a BIOS image on its way into the Vault (the staging folder: StagingFolder.h).
inline constexpr const char* kBiosPrefix = "nvx-bios.";

// An flock on a folder, held for the lifetime of the object.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // False when the folder could not be opened, another process holds it, or it was removed
    // before the lock was taken.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the stale private folders of this user directly in `tempFolder`.
void SweepStaleDownloads(const std::string& tempFolder);

}  // namespace nvx::synapse
