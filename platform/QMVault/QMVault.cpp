// The file calls of the Vault library: open, read, write, close, delete.
#include "nvx/qmvault/QMVault.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "Faults.h"
#include "Handles.h"
#include "VaultPath.h"
#include "nvx/platform/Settings.h"

namespace nvx::qmvault {
namespace {

constexpr size_t kStreamBuffer = 64 * 1024;  // callers read in small chunks; keep that cheap

enum class Mode { Read, Write, Append };

struct OpenFile {
    FILE* stream = nullptr;
    Mode mode = Mode::Read;
    bool spoilt = false;  // a write failed: the close must not commit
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
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Fd();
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
        Fd temp(
            ::openat(folder, file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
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
    return Fd();
}

// Prepares a pending write: a new temporary file beside the target, holding the old content
// when appending and carrying the old file's permissions.
bool StartWrite(Location& place, Mode mode, OpenFile& file) {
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
    if (place.exists)
        ::fchmod(temp.get(), info.st_mode & 07777);  // may fail on FAT: harmless
    if (mode == Mode::Append && place.exists && !CopyAll(old.get(), temp.get())) {
        ::unlinkat(place.folder.get(), file.temp.c_str(), 0);
        return false;
    }
    file.stream = Stream(std::move(temp), "wb");
    if (!file.stream) {
        ::unlinkat(place.folder.get(), file.temp.c_str(), 0);
        return false;
    }
    return true;
}

// Makes the temporary file the Vault file: flush, fsync, rename over the old one, fsync the
// folder. Until the rename the old file is untouched; after it the new one is complete.
int32_t Commit(OpenFile& file) {
    errno = 0;
    bool ok = !file.spoilt && std::fflush(file.stream) == 0 && !std::ferror(file.stream) &&
              ::fsync(::fileno(file.stream)) == 0;
    int32_t failure = ok ? 0 : ErrnoOr(EIO);
    if (std::fclose(file.stream) != 0 && ok) {
        ok = false;
        failure = ErrnoOr(EIO);
    }
    file.stream = nullptr;
    if (ok) {
        // Another writer may have created the file meanwhile under another case: replace that one.
        std::string target = FindEntry(file.folder.get(), file.leaf).value_or(file.leaf);
        if (::renameat(file.folder.get(), file.temp.c_str(), file.folder.get(), target.c_str()) == 0) {
            ::fsync(file.folder.get());
            return 0;
        }
        failure = ErrnoOr(EIO);
    }
    ::unlinkat(file.folder.get(), file.temp.c_str(), 0);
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

// Why VaultRoot() turned the folder down.
std::string RootProblem() {
    const std::string root = nvx::platform::LoadSettings().vault;
    if (root.empty())
        return "No Vault folder is set";
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0)
        return root + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return root + " is not a folder";
    if (::access(root.c_str(), R_OK | X_OK) != 0)
        return root + ": " + std::strerror(errno);
    if (::access(root.c_str(), W_OK) != 0)
        return root + " is read-only: " + std::strerror(errno);
    return root + " cannot be used";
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
    if (Has(kMissing | kOpenFails) || !name || !modeText)
        return 0;
    const auto mode = ParseMode(modeText);
    if (!mode)
        return 0;
    std::lock_guard guard(LibraryLock());
    auto place = Locate(name);
    if (!place)
        return 0;
    OpenFile file;
    if (*mode == Mode::Read) {
        if (!place->exists)
            return 0;
        file.stream = Stream(OpenRegular(place->folder.get(), place->leaf), "rb");
        if (!file.stream)
            return 0;
    } else if (!StartWrite(*place, *mode, file)) {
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
    if (Has(kMissing | kReadFails) || !buffer)
        return -1;
    std::lock_guard guard(LibraryLock());
    OpenFile* file = Find(handle);
    if (!file || file->mode != Mode::Read || size < 0 || count < 0)
        return -1;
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
        return 0;
    }
    if (size == 0 || count == 0)
        return 0;
    const size_t put =
        std::fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count), file->stream);
    if (put != static_cast<size_t>(count))
        file->spoilt = true;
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
