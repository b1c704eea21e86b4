#include "Housekeeping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <tuple>

#include "Journal.h"
#include "VaultPath.h"

namespace nvx::qmvault {
namespace {

// A Vault is a FAT partition: its folders nest a few levels deep. The walk stops here whatever
// a folder tree holds.
constexpr int kDeepestFolder = 32;

void Walk(int folder, int depth) {
    RemoveAbandonedTemps(folder);
    if (depth >= kDeepestFolder)
        return;
    for (const auto& name : ListEntries(folder)) {
        UniqueFd child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.valid())
            Walk(child.get(), depth + 1);
    }
}

}  // namespace

// A writer holds an exclusive flock on its temporary file until the commit. A temporary file
// nobody holds was left by a writer that died (a crash, a kill).
void RemoveAbandonedTemps(int folder) {
    bool removed = false;
    for (const auto& name : ListTempFiles(folder)) {
        UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            removed |= ::unlinkat(folder, name.c_str(), 0) == 0;
    }
    if (removed)
        NoteFolderChanged(folder);
}

void RemoveAbandonedTempsEverywhere(int root) {
    Walk(root, 0);
}

void OpenVault(int root, const std::string& path) {
    RecoverAbandonedJournal(root);
    static std::set<std::tuple<std::string, dev_t, ino_t>> swept;
    struct stat info {};
    if (::fstat(root, &info) == 0 && swept.insert({path, info.st_dev, info.st_ino}).second)
        RemoveAbandonedTempsEverywhere(root);
}

}  // namespace nvx::qmvault
