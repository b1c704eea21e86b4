#include "nvx/files/ReplaceFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace nvx::files {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp.";

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string temp = path + std::string(kTemporaryMark) + "XXXXXX";
    const int fd = ::mkstemp(temp.data());  // 0600 from the start
    if (fd < 0)
        return errno;
    int error = 0;
    if (!WriteAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const int folder = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);  // the rename itself reaches the disk
        ::close(folder);
    }
    return 0;
}

bool IsAbandonedTemporary(std::string_view name) {
    const auto mark = name.rfind(kTemporaryMark);
    return mark != std::string_view::npos && name.size() - mark - kTemporaryMark.size() == 6;
}

}  // namespace nvx::files
