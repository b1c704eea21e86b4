#include "nvx/system/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace nvx::sys {
namespace {

// $XDG_RUNTIME_DIR is private to the user; without it, a per-uid name in the temp folder.
std::string LockPath(const std::string& applicationName) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/" + applicationName + ".lock";
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + applicationName + "-" + std::to_string(getuid()) +
           ".lock";
}

}  // namespace

SingleInstance::SingleInstance(const std::string& applicationName) {
    fd_ = ::open(LockPath(applicationName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;  // cannot tell: let the program start
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) previous_ = true;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace nvx::sys
