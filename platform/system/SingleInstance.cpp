#include "nvx/system/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace nvx::sys {
namespace {

// Where the lock may live, most private first: $XDG_RUNTIME_DIR is the user's own; the temp
// folder is shared, so a file there counts only when this user owns it; the user's cache
// folder is the way out when another user planted a file under our name in the temp folder.
std::vector<std::string> LockPaths(const std::string& applicationName) {
    std::vector<std::string> paths;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        paths.push_back(std::string(runtime) + "/" + applicationName + ".lock");
    const char* tmp = std::getenv("TMPDIR");
    paths.push_back(std::string(tmp && *tmp ? tmp : "/tmp") + "/" + applicationName + "-" +
                    std::to_string(getuid()) + ".lock");
    if (const char* home = std::getenv("HOME"); home && *home) {
        const std::string cache = std::string(home) + "/.cache";
        ::mkdir(cache.c_str(), 0700);
        paths.push_back(cache + "/" + applicationName + ".lock");
    }
    return paths;
}

// The lock file at `path` when it is a regular file of this user's; -1 otherwise.
int OpenOwnLockFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& applicationName) {
    for (const auto& path : LockPaths(applicationName))
        if ((fd_ = OpenOwnLockFile(path)) >= 0)
            break;
    if (fd_ < 0)
        return;  // cannot tell: let the program start
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        previous_ = true;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace nvx::sys
