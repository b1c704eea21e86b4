// The file calls of the Vault library: open, read, write, close, delete.
#include "nvx/qmvault/QMVault.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "Faults.h"
#include "Handles.h"
#include "VaultPath.h"
#include "nvx/platform/Settings.h"

namespace nvx::qmvault {
namespace {

constexpr size_t kStreamBuffer = 64 * 1024;  // callers read in small chunks; keep that cheap
// New Vault files are readable by everyone and writable by their owner only, whatever the umask.
constexpr mode_t kNewFileMode = 0644;
// How often a commit looks again for the lock of its folder (another commit takes milliseconds;
// how long it waits at most is CommitLockWait()).
constexpr auto kCommitLockPoll = std::chrono::milliseconds(5);

enum class Mode { Read, Write, Append };

struct OpenFile {
    FILE* stream = nullptr;
    Mode mode = Mode::Read;
    bool spoilt = false;  // a write failed: the close must not commit
    int writeError = 0;   // why, when the system said
    Fd folder;            // folder of the file, for the rename and its fsync
    std::string leaf;     // the file's name in that folder
    std::string temp;     // temporary file that becomes the file at close ("w" and "a")
};

std::unordered_map<uint32_t, OpenFile>& OpenFiles() {
    static std::unordered_map<uint32_t, OpenFile> files;
    return files;
}

OpenFile* Find(uint32_t handle) {
    auto it = OpenFiles().find(handle);
    return it == OpenFiles().end() ? nullptr : &it->second;
}

std::optional<Mode> ParseMode(const char* text) {
    std::string core;
    for (const char* c = text; *c; ++c) {
        if (*c != 'b' && *c != 't')
            core += *c;
    }
    if (core == "r")
        return Mode::Read;
    if (core == "w")
        return Mode::Write;
    if (core == "a")
        return Mode::Append;
    if (Has(kAnyMode))
        return Mode::Read;
    return std::nullopt;
}

int32_t ErrnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// The C library's way of failing: no handle, the reason in errno.
uint32_t NoHandle(int reason) {
    errno = reason;
    return 0;
}

FILE* Stream(Fd fd, const char* mode) {
    FILE* stream = ::fdopen(fd.get(), mode);
    if (!stream)
        return nullptr;
    fd.release();
    std::setvbuf(stream, nullptr, _IOFBF, kStreamBuffer);
    return stream;
}

// Opens an existing regular file for reading; links, folders and devices are refused, and a FIFO
// cannot block the open.
Fd OpenRegular(int folder, const std::string& leaf) {
    Fd fd(::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0)
        return Fd();
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return Fd();
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool CopyAll(int from, int to) {
    char chunk[kStreamBuffer];
    while (true) {
        const ssize_t got = ::read(from, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, chunk + done, got - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds an exclusive flock on its temporary file until the commit. A temporary file
// nobody holds was left by a writer that died (a crash, a kill): remove it.
void RemoveAbandonedTemps(int folder) {
    for (const auto& name : ListTempFiles(folder)) {
        Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, name.c_str(), 0);
    }
}

// Creates and locks a new temporary file in folder; its name goes to file.temp.
Fd CreateTemp(int folder, OpenFile& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temp = MakeTempName();
        Fd temp(::openat(folder, file.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         kNewFileMode));
        if (!temp.valid()) {
            if (errno == EEXIST)
                continue;
            return Fd();
        }
        // A cleaner in another process may have taken the new file for abandoned between the
        // create and the lock; then it is no longer ours under that name: try another.
        struct stat mine {
        }, named{};
        if (::flock(temp.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(temp.get(), &mine) == 0 &&
            ::fstatat(folder, file.temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named)) {
            return temp;
        }
    }
    errno = EEXIST;
    return Fd();
}

// Prepares a pending write: a new temporary file beside the target, carrying the old file's
// permissions. An append collects only the new bytes here; the old content goes in front of
// them at the commit, under the folder's lock, so that appenders in other processes add up.
bool StartWrite(Location& place, OpenFile& file) {
    Fd old;
    struct stat info {};
    if (place.exists) {
        old = OpenRegular(place.folder.get(), place.leaf);
        if (!old.valid() || ::fstat(old.get(), &info) != 0)
            return false;
    }
    RemoveAbandonedTemps(place.folder.get());
    Fd temp = CreateTemp(place.folder.get(), file);
    if (!temp.valid())
        return false;
    // The old file's read and write bits carry over, never its execute or set-id bits: a file
    // planted with mode 4755 must not come out of root's rewrite as a set-uid root program.
    if (place.exists)
        ::fchmod(temp.get(), info.st_mode & 0666);  // may fail on FAT: harmless
    file.stream = Stream(std::move(temp), "wb");
    if (!file.stream) {
        const int reason = errno;
        ::unlinkat(place.folder.get(), file.temp.c_str(), 0);
        errno = reason;
        return false;
    }
    return true;
}

// The commits of one folder take turns, across processes: an appender reads the current file
// and renames its own over it with nothing in between. The wait is bounded: a lock that is never
// given back fails the commit (EWOULDBLOCK) instead of freezing the caller.
class FolderCommitLock {
public:
    explicit FolderCommitLock(int folder) : folder_(folder) {
        const auto deadline = std::chrono::steady_clock::now() + CommitLockWait();
        while (::flock(folder_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(kCommitLockPoll);
        }
        held_ = true;
    }
    ~FolderCommitLock() {
        if (held_)
            ::flock(folder_, LOCK_UN);
    }
    FolderCommitLock(const FolderCommitLock&) = delete;
    FolderCommitLock& operator=(const FolderCommitLock&) = delete;
    bool held() const { return held_; }

private:
    int folder_;
    bool held_ = false;
};

// Puts the file's current content in front of the bytes an appender wrote to its temporary file.
bool PrependCurrentContent(const OpenFile& file, int temp) {
    std::string added;
    char chunk[kStreamBuffer];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(temp, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        added.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    if (::ftruncate(temp, 0) != 0 || ::lseek(temp, 0, SEEK_SET) != 0)
        return false;
    if (const auto current = FindEntry(file.folder.get(), file.leaf)) {
        Fd old = OpenRegular(file.folder.get(), *current);
        if (!old.valid() || !CopyAll(old.get(), temp))
            return false;
    }
    for (size_t done = 0; done < added.size();) {
        const ssize_t put = ::write(temp, added.data() + done, added.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// Makes the temporary file the Vault file: flush, fsync, rename over the old one, fsync the
// folder. Until the rename the old file is untouched; after it the new one is complete. The
// temporary file is closed, and so unlocked, only after the rename: until then another writer's
// clean-up cannot take it for abandoned.
int32_t Commit(OpenFile& file) {
    errno = file.writeError;
    const int temp = ::fileno(file.stream);
    bool ok = !file.spoilt && std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    std::optional<FolderCommitLock> lock;
    if (ok) {
        lock.emplace(file.folder.get());
        ok = lock->held() && (file.mode != Mode::Append || PrependCurrentContent(file, temp)) &&
             ::fsync(temp) == 0;
    }
    int32_t failure = ok ? 0 : ErrnoOr(EIO);
    if (ok) {
        // Another writer may have created the file meanwhile under another case: replace that one.
        std::string target = FindEntry(file.folder.get(), file.leaf).value_or(file.leaf);
        if (::renameat(file.folder.get(), file.temp.c_str(), file.folder.get(), target.c_str()) == 0)
            ::fsync(file.folder.get());
        else
            failure = ErrnoOr(EIO);
    }
    if (failure != 0)
        ::unlinkat(file.folder.get(), file.temp.c_str(), 0);
    lock.reset();
    if (std::fclose(file.stream) != 0 && failure == 0)
        failure = ErrnoOr(EIO);  // the data is on disk already: only a report of a late error
    file.stream = nullptr;
    return failure;
}

// Every Vault holds at least one of these; a folder with none of them is a mount point with
// nothing mounted on it.
constexpr const char* kVaultFiles[] = {"qmsuppt.txt", "NETWORK.INI", "BIOS.INI", "config.sys"};

bool HoldsVaultFiles(const std::string& root) {
    Fd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return false;
    for (const char* name : kVaultFiles)
        if (FindEntry(folder.get(), name))
            return true;
    return false;
}

// Why VaultRoot() turned the folder down, in words.
std::string RootProblem() {
    const std::string setting = nvx::platform::LoadSettings().vault;
    const auto folder = VaultFolder();
    const int problem = VaultProblem();
    if (!folder) {
        if (auto discovery = VaultFolderProblem(); !discovery.empty())
            return discovery;  // vault = auto found no partition, or could not mount it
        if (setting.empty())
            return "No Vault folder is set";
        if (problem == ENOTDIR)
            return setting + " is not a folder";
        if (problem == EPERM)
            return setting +
                   " can be written by other users: the Vault must be a folder that only its owner can "
                   "write (mode 755 or stricter)";
        return setting + ": " + std::strerror(problem);
    }
    if (::access(folder->c_str(), R_OK | X_OK) == 0)
        return *folder + " is read-only: " + std::strerror(problem);
    return *folder + ": " + std::strerror(problem);
}

}  // namespace

std::string VaultNotPresentReason() {
    if (Has(kMissing))
        return "The Vault library cannot be loaded";
    if (Has(kNotPresent))
        return "The Vault library reports no Vault";
    const auto root = VaultRoot();
    if (!root)
        return RootProblem();
    if (!HoldsVaultFiles(*root))
        return *root + " holds none of the Vault's files: the utility partition is not mounted there";
    return {};
}

}  // namespace nvx::qmvault

using namespace nvx::qmvault;

extern "C" {

int32_t waVault_is_present(void) {
    return VaultNotPresentReason().empty() ? 1 : 0;
}

uint32_t waVault_fopen(const char* name, const char* modeText) {
    if (Has(kMissing))
        return NoHandle(ENOENT);
    if (Has(kOpenFails))
        return NoHandle(EIO);
    if (!name || !modeText)
        return NoHandle(EINVAL);
    const auto mode = ParseMode(modeText);
    if (!mode)
        return NoHandle(EINVAL);
    std::lock_guard guard(LibraryLock());
    auto place = Locate(name);
    if (!place)
        return 0;  // Locate says why
    OpenFile file;
    if (*mode == Mode::Read) {
        if (!place->exists)
            return NoHandle(ENOENT);
        Fd fd = OpenRegular(place->folder.get(), place->leaf);
        if (!fd.valid())
            return 0;  // errno says why
        file.stream = Stream(std::move(fd), "rb");
        if (!file.stream)
            return 0;
    } else if (!StartWrite(*place, file)) {
        return 0;
    }
    file.mode = *mode;
    file.folder = std::move(place->folder);
    file.leaf = std::move(place->leaf);
    const uint32_t handle = NewHandle(OpenFiles());
    OpenFiles().emplace(handle, std::move(file));
    return handle;
}

int32_t waVault_fread(void* buffer, int32_t size, int32_t count, uint32_t handle) {
    if (Has(kMissing | kReadFails) || !buffer) {
        errno = buffer ? EIO : EINVAL;
        return -1;
    }
    std::lock_guard guard(LibraryLock());
    OpenFile* file = Find(handle);
    if (!file || file->mode != Mode::Read || size < 0 || count < 0) {
        errno = EBADF;
        return -1;
    }
    if (size == 0 || count == 0)
        return 0;
    const size_t got =
        std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), file->stream);
    if (got == 0 && std::ferror(file->stream))
        return -1;
    return static_cast<int32_t>(got);
}

int32_t waVault_fwrite(const void* buffer, int32_t size, int32_t count, uint32_t handle) {
    if (Has(kMissing))
        return 0;
    std::lock_guard guard(LibraryLock());
    OpenFile* file = Find(handle);
    if (!file || file->mode == Mode::Read)
        return 0;
    if (Has(kWriteFails) || !buffer || size < 0 || count < 0) {
        file->spoilt = true;
        file->writeError = Has(kWriteFails) ? EIO : EINVAL;
        return 0;
    }
    if (size == 0 || count == 0)
        return 0;
    errno = 0;
    const size_t put =
        std::fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count), file->stream);
    if (put != static_cast<size_t>(count)) {
        file->spoilt = true;
        file->writeError = ErrnoOr(EIO);
    }
    return static_cast<int32_t>(put);
}

int32_t waVault_fclose(uint32_t handle) {
    if (Has(kMissing))
        return -1;
    std::lock_guard guard(LibraryLock());
    auto node = OpenFiles().extract(handle);
    if (node.empty())
        return -1;
    OpenFile& file = node.mapped();
    if (Has(kCloseFails))
        file.spoilt = true;
    int32_t result;
    if (file.mode == Mode::Read) {
        errno = 0;
        result = std::fclose(file.stream) == 0 ? 0 : ErrnoOr(EIO);
    } else {
        result = Commit(file);
    }
    return Has(kCloseFails) ? EIO : result;
}

int32_t waVault_delete(const char* name) {
    if (Has(kMissing) || !name)
        return -1;
    if (Has(kDeleteFails))
        return EIO;
    std::lock_guard guard(LibraryLock());
    auto place = Locate(name);
    if (!place || !place->exists)
        return ENOENT;
    struct stat info {};
    if (::fstatat(place->folder.get(), place->leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoOr(EIO);
    if (!S_ISREG(info.st_mode))
        return EPERM;  // folders and links stay
    if (::unlinkat(place->folder.get(), place->leaf.c_str(), 0) != 0)
        return ErrnoOr(EIO);
    ::fsync(place->folder.get());
    return 0;
}

int32_t waVault_fgetc(uint32_t handle) {
    unsigned char byte;
    return waVault_fread(&byte, 1, 1, handle) == 1 ? byte : -1;
}

int32_t waVault_fputc(int32_t c, uint32_t handle) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return waVault_fwrite(&byte, 1, 1, handle) == 1 ? byte : -1;
}

}  // extern "C"
