/*
 * Gives the program a private working folder under the temporary folder, holds an flock lock on a
 * file inside it, and makes it the current directory; the destructor undoes all three. Before it
 * creates one, the constructor removes earlier folders with the same name pattern whose lock
 * nobody holds. SetFolderToRemove holds the path while the folder exists, so the signal cleanup
 * can remove it too.
 */
#include "nvxwin/core/WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "nvx/files/FolderEntries.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/system/TempFiles.h"
#include "nvxwin/core/TerminationSignals.h"

namespace nvxwin {
namespace {

constexpr const char* kPrefix = "nvxwin-";
constexpr std::size_t kRandomPart = 6;  // mkdtemp's XXXXXX
constexpr const char* kLockFile = "nvxwin.lock";

nvx::files::UniqueFd OpenLock(const std::filesystem::path& folder, int flags) {
    return nvx::files::UniqueFd(
        ::open((folder / kLockFile).c_str(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool NamedAsOurs(const std::string& name) {
    // "nvxwin-" has 7 characters, so only 13-character names that start with it match;
    // "nvxwin-abc" is skipped.
    return name.size() == std::strlen(kPrefix) + kRandomPart && name.rfind(kPrefix, 0) == 0;
}

// A folder of ours whose lock is free: its instance is gone. The lock is held while the folder
// goes, so two starts at once do not both take it.
void RemoveIfAbandoned(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat does not follow links, so a link named like ours fails the S_ISDIR test and stays.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700)
        return;
    const nvx::files::UniqueFd lock = OpenLock(folder, 0);
    if (!lock)
        return;  // no lock file: not a folder this rule may judge
    // Non-blocking: a lock that a live instance holds fails at once, and its folder stays.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

}  // namespace

void RemoveAbandonedWorkFolders(const std::filesystem::path& temporaryFolder) {
    std::error_code error;
    std::vector<std::filesystem::path> candidates;
    for (const auto& entry : nvx::files::FolderEntries(temporaryFolder, error))
        if (NamedAsOurs(entry.path().filename().string()))
            candidates.push_back(entry.path());
    // All candidates are collected before any is removed, so nothing is removed while the listing
    // is being read.
    for (const auto& folder : candidates) RemoveIfAbandoned(folder);
}

PrivateWorkFolder::PrivateWorkFolder() {
    const std::string temporary = nvx::sys::TempPath();
    RemoveAbandonedWorkFolders(temporary);
    std::string pattern = temporary + kPrefix + std::string(kRandomPart, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))  // mkdtemp makes it 0700
        throw std::runtime_error("Cannot create the working folder " + pattern + ": " + std::strerror(errno));
    path_ = name.data();
    SetFolderToRemove(path_);
    // O_EXCL makes the open fail if a file of that name is already in the fresh folder.
    lock_ = OpenLock(path_, O_CREAT | O_EXCL);
    const bool locked = lock_ && ::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0;
    if (!locked || ::chdir(path_.c_str()) != 0) {
        // errno is saved first because the cleanup calls below may change it.
        const std::string reason = std::strerror(errno);
        lock_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        SetFolderToRemove({});
        throw std::runtime_error("Cannot enter the working folder " + path_.string() + ": " + reason);
    }
}

PrivateWorkFolder::~PrivateWorkFolder() {
    std::error_code ignored;
    // Leaves the folder before removing it, and drops the lock only after the folder is gone, so
    // no other start finds a free lock on a folder still in use.
    std::filesystem::current_path(nvx::sys::TempPath(), ignored);
    std::filesystem::remove_all(path_, ignored);
    SetFolderToRemove({});
    lock_.reset();
}

}  // namespace nvxwin
