#include "nvx/registry/HiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "nvx/files/FolderEntries.h"
#include "nvx/files/ReplaceFile.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/registry/RegText.h"

namespace nvx::registry {
namespace {

// Far beyond any real hive; a bigger file is not ours.
constexpr off_t kMaxHiveSize = 64 * 1024 * 1024;

LONG CodeForErrno(int error, LONG fallback) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        default:
            return fallback;
    }
}

Status Failure(LONG code, const std::filesystem::path& file, const std::string& what) {
    return Status{code, "registry hive " + file.string() + ": " + what};
}

Status SystemFailure(int error, LONG fallback, const std::filesystem::path& file, const std::string& doing) {
    return Failure(CodeForErrno(error, fallback), file, doing + ": " + std::strerror(error));
}

// The hive's temporary copies as earlier writers named them: its name, a dot and six characters.
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr auto kLockRetry = std::chrono::milliseconds(20);

std::chrono::milliseconds& LockWait() {
    static std::chrono::milliseconds wait(5000);
    return wait;
}

struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    time_t modified;
    long modifiedNs;
    time_t changed;
    long changedNs;
    bool operator==(const FileIdentity&) const = default;
};

struct KeptSnapshot {
    FileIdentity identity;
    std::shared_ptr<const Key> root;
};

std::mutex& SnapshotMutex() {
    static std::mutex mutex;
    return mutex;
}

// An object, not a pointer left to the end: a component module that links the registry and is
// unloaded must free its snapshots with it, or each load of the module leaks a hive's worth.
std::map<std::string, KeptSnapshot>& Snapshots() {
    static std::map<std::string, KeptSnapshot> kept;
    return kept;
}

// A lock file made by an older version, or by another user, is made the hive owner's and 0600;
// one that cannot be made so is not trusted.
Status GuardLockFile(int fd, const std::filesystem::path& folder, const std::filesystem::path& file) {
    struct stat lockInfo {};
    struct stat folderInfo {};
    if (::fstat(fd, &lockInfo) != 0 || ::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0)
        return SystemFailure(errno, ERROR_CANTWRITE, file, "its lock file cannot be checked");
    if (!S_ISREG(lockInfo.st_mode))
        return Failure(ERROR_CANTWRITE, file, "its lock file is not a regular file");
    if (lockInfo.st_uid != folderInfo.st_uid && ::fchown(fd, folderInfo.st_uid, folderInfo.st_gid) != 0)
        return Failure(ERROR_CANTWRITE, file, "its lock file belongs to another user");
    if ((lockInfo.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
        return SystemFailure(errno, ERROR_CANTWRITE, file, "its lock file cannot be made private");
    return {};
}

// Another user who can write the hive's folder could swap in a hive of their own, or plant one
// that root then reads and rewrites: such a folder is not used at all, as the Vault's is not.
// A missing folder is fine: the hive is empty, and the first write creates the folder.
Status GuardFolder(const std::filesystem::path& folder, const std::filesystem::path& file) {
    const std::filesystem::path shown = folder.empty() ? std::filesystem::path(".") : folder;
    struct stat info {};
    if (::stat(shown.c_str(), &info) != 0 || !(info.st_mode & (S_IWGRP | S_IWOTH)))
        return {};
    return Failure(ERROR_ACCESS_DENIED, file,
                   "its folder " + shown.string() +
                       " can be written by other users, so the hive is not used; let only its owner "
                       "write the folder (chmod go-w)");
}

}  // namespace

HiveFile::HiveFile(std::filesystem::path file, std::string rootName, bool privateToUser)
    : file_(std::move(file)), rootName_(std::move(rootName)), private_(privateToUser) {}

Status HiveFile::Load(std::unique_ptr<Key>& root) const {
    if (auto status = GuardFolder(file_.parent_path(), file_); !status.ok())
        return status;
    nvx::files::UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            root = std::make_unique<Key>(rootName_);
            return {};
        }
        return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be opened");
    }
    return Parse(fd.get(), root);
}

Status HiveFile::Snapshot(std::shared_ptr<const Key>& root) const {
    if (auto status = GuardFolder(file_.parent_path(), file_); !status.ok())
        return status;
    nvx::files::UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            root = std::make_shared<const Key>(rootName_);
            return {};
        }
        return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be opened");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be read");
    const FileIdentity identity{info.st_dev,         info.st_ino,          info.st_size,
                                info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec,
                                info.st_ctim.tv_nsec};
    {
        std::lock_guard lock(SnapshotMutex());
        if (const auto kept = Snapshots().find(file_.string());
            kept != Snapshots().end() && kept->second.identity == identity) {
            root = kept->second.root;
            return {};
        }
    }
    std::unique_ptr<Key> parsed;
    if (auto status = Parse(fd.get(), parsed); !status.ok())
        return status;
    root = std::shared_ptr<const Key>(std::move(parsed));
    std::lock_guard lock(SnapshotMutex());
    Snapshots()[file_.string()] = {identity, root};
    return {};
}

Status HiveFile::Parse(int fd, std::unique_ptr<Key>& root) const {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be read");
    if (!S_ISREG(info.st_mode))
        return Failure(ERROR_BADDB, file_, "is not a regular file; it is left untouched");
    if (info.st_size > kMaxHiveSize)
        return Failure(ERROR_BADDB, file_, "is too large to be a hive; it is left untouched");

    std::string text;
    char buffer[65536];
    while (true) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be read");
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > static_cast<std::size_t>(kMaxHiveSize))
            return Failure(ERROR_BADDB, file_, "is too large to be a hive; it is left untouched");
    }
    auto parsed = ParseRegText(text, rootName_);
    if (!parsed.root)
        return Failure(ERROR_BADDB, file_,
                       "is not a registry hive (line " + std::to_string(parsed.errorLine) + ": " +
                           parsed.error + "); it is left untouched");
    root = std::move(parsed.root);
    return {};
}

void HiveFile::SetLockWait(std::chrono::milliseconds wait) {
    LockWait() = wait;
}

Status HiveFile::Update(const Change& change) const {
    std::error_code error;
    const auto folder = file_.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error)
            return Failure(CodeForErrno(error.value(), ERROR_CANTWRITE), file_,
                           "its folder cannot be created: " + error.message());
        // Whatever the umask, only the owner writes the folder it made.
        ::chmod(folder.c_str(), private_ ? 0700 : 0755);
    }
    if (auto status = GuardFolder(folder, file_); !status.ok())
        return status;

    // Only the hive's owner may hold its lock: a lock file that others can open would let any
    // local user stop every write by holding it.
    const auto lockPath = file_.string() + ".lock";
    nvx::files::UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return SystemFailure(errno, ERROR_CANTWRITE, file_, "its lock file cannot be opened");
    if (auto status = GuardLockFile(lock.get(), folder, file_); !status.ok())
        return status;
    const auto deadline = std::chrono::steady_clock::now() + LockWait();
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return SystemFailure(errno, ERROR_CANTWRITE, file_, "cannot be locked");
        if (std::chrono::steady_clock::now() >= deadline)
            return Failure(
                ERROR_CANTWRITE, file_,
                "another program has held its lock (" + lockPath + ") too long; nothing was written");
        std::this_thread::sleep_for(kLockRetry);
    }

    RemoveAbandonedTemporaries();
    std::unique_ptr<Key> root;
    if (auto status = Load(root); !status.ok())
        return status;
    bool modified = false;
    if (const LONG code = change(*root, modified); code != ERROR_SUCCESS)
        return Status{code, {}};
    if (!modified)
        return {};
    return Write(*root);
    // The lock goes with the descriptor.
}

// A writer killed between creating its temporary copy and renaming it leaves the copy behind.
// Under the lock no other writer has one open, so every temporary of this hive is abandoned.
void HiveFile::RemoveAbandonedTemporaries() const {
    const auto folder = file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
    const std::string prefix = file_.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : nvx::files::FolderEntries(folder, error)) {
        const std::string name = entry.path().filename().string();
        // "<hive>.XXXXXX" of earlier writers, "<hive>.tmp.XXXXXX" of the shared replace.
        const bool earlier =
            name.size() == prefix.size() + kTemporarySuffixLength && name.substr(prefix.size()) != "lock";
        if (name.compare(0, prefix.size(), prefix) != 0 ||
            !(earlier || nvx::files::IsAbandonedTemporary(name.substr(prefix.size() - 1))))
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(entry.path().c_str());
    }
}

Status HiveFile::Write(const Key& root) const {
    // The hive keeps its read and write bits; never a set-user-ID, set-group-ID or execute bit,
    // which a file planted in its place may carry into root's rewrite.
    mode_t mode = private_ ? 0600 : 0644;
    if (struct stat info{}; ::stat(file_.c_str(), &info) == 0)
        mode = info.st_mode & 0666;

    // A hive that could not be read back is never written.
    const auto text = FormatRegText(root, rootName_);
    if (text.size() > static_cast<std::size_t>(kMaxHiveSize))
        return Failure(ERROR_CANTWRITE, file_, "the change would make it larger than a hive may be");

    if (const int error = nvx::files::ReplaceFile(file_.string(), text, mode, nvx::files::ModeRule::exact);
        error != 0)
        return SystemFailure(error, ERROR_CANTWRITE, file_, "cannot be written");
    return {};
}

}  // namespace nvx::registry
