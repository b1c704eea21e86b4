#include "nvxwin/vault/clsFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include <cstdio>
#include <memory>

#include "nvx/files/UniqueFd.h"
#include "nvx/qmvault/QMVault.h"
#include "nvx/system/TempFiles.h"

namespace nvxwin {
namespace {

constexpr size_t kCopyRound = 1024;
constexpr size_t kTempPathRoom = 512;  // the temporary folder must fit a buffer of this size

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr const char* kCopyPrefix = "_QM";

// "_QM" and four hex digits, ".tmp": the names TempFileName gives our copies.
bool IsCopyName(const std::string& name) {
    return name.size() == 11 && name.rfind(kCopyPrefix, 0) == 0 && name.compare(7, 4, ".tmp") == 0 &&
           std::all_of(name.begin() + 3, name.begin() + 7,
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Each copy is locked (flock) by the object that made it for as long as it exists: one that
// nobody holds was left by a process that died, and goes the first time this process makes a
// copy in that folder.
void RemoveAbandonedCopies(const std::string& folder) {
    static std::set<std::string> swept;
    if (!swept.insert(folder).second)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        if (!IsCopyName(entry->d_name) ||
            ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        if (fd >= 0)
            ::close(fd);
    }
    ::closedir(dir);
}

// A new empty file in the temporary folder, locked through `lock`; empty text when none can be made.
std::string NewTemporaryName(int& lock) {
    const std::string folder = nvx::sys::TempPath();
    if (folder.empty() || folder.size() >= kTempPathRoom)
        return {};
    RemoveAbandonedCopies(folder);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string name = nvx::sys::TempFileName(folder, kCopyPrefix);
        if (name.empty())
            return {};
        // Another process's clean-up may take the new file for abandoned before it is locked:
        // then its name no longer reaches the locked file, and another name is tried.
        const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat mine {
        }, named{};
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && mine.st_nlink > 0 &&
            ::lstat(name.c_str(), &named) == 0 && named.st_ino == mine.st_ino &&
            named.st_dev == mine.st_dev) {
            lock = fd;
            return name;
        }
        if (fd >= 0)
            ::close(fd);
    }
    return {};
}

bool VaultPresent() {
    return nvx::qmvault::LibraryLoaded() && waVault_is_present() != 0;
}

// Copies every byte the Vault handle gives into local, in rounds of 1024.
bool CopyToLocal(uint32_t handle, std::FILE* local) {
    char chunk[kCopyRound];
    for (int32_t n; (n = waVault_fread(chunk, 1, kCopyRound, handle)) > 0;) {
        if (std::fwrite(chunk, 1, static_cast<size_t>(n), local) != static_cast<size_t>(n))
            return false;
    }
    return true;
}

// The whole local file, created empty when it is missing; false when it cannot be read.
bool ReadLocal(const std::string& path, std::string& content) {
    nvx::files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!fd)
        return false;
    File file(::fdopen(fd.get(), "rb"));
    if (!file)
        return false;
    fd.release();  // the stream owns it now
    char chunk[64 * 1024];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) content.append(chunk, n);
    return !std::ferror(file.get());
}

}  // namespace

clsFile::~clsFile() {
    if (!szOSPathName.empty())
        ::unlink(szOSPathName.c_str());
    if (copyLock_ >= 0)
        ::close(copyLock_);
}

bool clsFile::getFile(const std::string& pathName, const std::string& osPathName) {
    if (!pathName.empty())
        szPathName = pathName;
    std::string local = osPathName;
    if (local.empty()) {
        if (copyLock_ >= 0)
            ::close(copyLock_);
        copyLock_ = -1;
        local = NewTemporaryName(copyLock_);
        szOSPathName = local;
        if (local.empty())
            return false;
    }
    if (!VaultPresent())
        return false;
    const uint32_t handle = waVault_fopen(szPathName.c_str(), "r");
    szOSPathName = local;
    if (handle == 0)
        return false;
    bool copied = false;
    if (File out{std::fopen(local.c_str(), "wb")}) {
        copied = CopyToLocal(handle, out.get());
        copied = std::fclose(out.release()) == 0 && copied;
    }
    waVault_fclose(handle);
    return copied;
}

bool clsFile::putFile(const std::string& osPathName, const std::string& pathName) {
    if (!pathName.empty())
        szPathName = pathName;
    if (!osPathName.empty())
        szOSPathName = osPathName;
    if (!VaultPresent())
        return false;
    // Read all of the local file before the Vault file is opened, so a local read error cannot
    // leave a Vault file cut short.
    std::string content;
    if (!ReadLocal(szOSPathName, content))
        return false;
    const uint32_t handle = waVault_fopen(szPathName.c_str(), "w");
    if (handle == 0)
        return false;
    bool written = true;
    for (size_t done = 0; written && done < content.size(); done += kCopyRound) {
        const size_t length = std::min(kCopyRound, content.size() - done);
        written = waVault_fwrite(content.data() + done, static_cast<int32_t>(length), 1, handle) == 1;
    }
    // A failed close keeps the old Vault file, so only a clean close counts as copied.
    return waVault_fclose(handle) == 0 && written;
}

bool clsFile::delFile(const std::string& pathName) {
    const std::string& name = pathName.empty() ? szPathName : pathName;
    return nvx::qmvault::LibraryLoaded() && waVault_delete(name.c_str()) == 0;
}

}  // namespace nvxwin
