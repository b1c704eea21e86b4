#include "nvx/system/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "nvx/files/UniqueFd.h"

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
    nvx::files::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
        return -1;
    return fd.release();
}

}  // namespace

SingleInstance::SingleInstance(const std::string& applicationName) {
    for (const auto& path : LockPaths(applicationName))
        if (fd_.reset(OpenOwnLockFile(path)); fd_)
            break;
    if (!fd_)
        return;  // cannot tell: let the program start
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0)
        previous_ = true;
}

SingleInstance::~SingleInstance() = default;

}  // namespace nvx::sys
