#include "nvx/files/ReplaceFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace nvx::files {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp.";
constexpr std::size_t kRandomLength = 6;
constexpr int kNameAttempts = 100;

// Six random letters and digits, as mkstemp would pick.
std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLength] = {};
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    std::string suffix;
    for (unsigned char byte : random) suffix += kLetters[byte % (sizeof kLetters - 1)];
    return suffix;
}

struct Temporary {
    int fd = -1;
    std::string name;
};

// A new file beside the target in `folder`: a random name, created exclusively, no link followed.
int CreateTemporary(int folder, const std::string& target, mode_t mode, Temporary& temporary) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = target + std::string(kTemporaryMark) + RandomSuffix();
        const int fd =
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
        if (fd >= 0) {
            temporary = {fd, std::move(name)};
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode, ModeRule rule) {
    return ReplaceFileWith(
        path, [bytes](int fd) { return WriteAll(fd, bytes) ? 0 : (errno ? errno : EIO); }, mode, rule);
}

int ReplaceFileWith(const std::string& path, const ContentWriter& write, mode_t mode, ModeRule rule) {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..")
        return EISDIR;
    const std::filesystem::path parent = target.parent_path();
    const int folder = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    Temporary temporary;
    int error = CreateTemporary(folder, name, mode, temporary);
    if (error == 0) {
        if (rule == ModeRule::exact && ::fchmod(temporary.fd, mode & 0777) != 0)
            error = errno;
        try {
            if (error == 0)
                error = write(temporary.fd);
        } catch (...) {
            ::close(temporary.fd);
            ::unlinkat(folder, temporary.name.c_str(), 0);
            ::close(folder);
            throw;
        }
        if (error == 0 && ::fsync(temporary.fd) != 0)
            error = errno;
        if (::close(temporary.fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::renameat(folder, temporary.name.c_str(), folder, name.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlinkat(folder, temporary.name.c_str(), 0);
        else
            ::fsync(folder);  // the rename itself reaches the disk
    }
    ::close(folder);
    return error;
}

bool IsAbandonedTemporary(std::string_view name) {
    const auto mark = name.rfind(kTemporaryMark);
    return mark != std::string_view::npos && name.size() - mark - kTemporaryMark.size() == kRandomLength;
}

}  // namespace nvx::files
