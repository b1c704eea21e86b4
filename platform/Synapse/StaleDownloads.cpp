/*
 * Cleans the temp folder of private folders left behind by earlier runs, both BIOS folders and
 * staging folders found by name pattern. A candidate is removed only if it is a real directory
 * owned by this user, with no group or other bits, and FolderLock can take its non-blocking
 * exclusive flock, since a held lock means it is in use. A staging folder that holds the staged
 * manifest and was modified less than a day ago is kept for its pending install. FolderLock keeps
 * the descriptor, and so the lock, until it is destroyed.
 */
#include "nvx/synapse/StaleDownloads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "nvx/synapse/PrivateFolder.h"
#include "nvx/synapse/StagingFolder.h"

namespace nvx::synapse {
namespace {

// 86400 seconds, measured against the folder's modification time.
constexpr std::time_t kStagedPackageKeptSeconds = 24 * 60 * 60;

// Matches by name only, and ownership is checked by the caller. An unreadable temp folder gives an
// empty list.
std::vector<std::string> Candidates(const std::string& tempFolder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(tempFolder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (IsPrivateFolderName(name, kBiosPrefix) || IsPrivateFolderName(name, kStagingPrefix))
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
    // O_DIRECTORY with O_NOFOLLOW opens only a real directory, never a link to one.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd < 0)
        return;
    // A folder that a sweep removed between its making and this lock has no links left.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
        ::close(fd);
        return;
    }
    // fd_ is set only after the lock and link checks pass. On any failure it keeps its initial
    // value.
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

void SweepStaleDownloads(const std::string& tempFolder) {
    for (const auto& name : Candidates(tempFolder)) {
        const std::string path = tempFolder + "/" + name;
        struct stat info {};
        // Only this user's own private folders; anything else there is not ours to judge.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
            (info.st_mode & 077) != 0)
            continue;
        // The lock stays held while the folder is judged and removed, and is released when it goes
        // out of scope at the end of the iteration.
        const FolderLock lock(path);
        if (!lock.held())
            continue;  // in use
        struct stat manifest {};
        // For example, a staging folder with its manifest whose mtime is 30 hours old (108000 s,
        // at least 86400) is removed. BIOS folders are removed whenever their lock is taken.
        const bool waiting = IsPrivateFolderName(name, kStagingPrefix) &&
                             ::lstat((path + "/" + kStagedManifest).c_str(), &manifest) == 0 &&
                             std::time(nullptr) - info.st_mtime < kStagedPackageKeptSeconds;
        if (!waiting)
            RemoveFolderTree(path);
    }
}

}  // namespace nvx::synapse
