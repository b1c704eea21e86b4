#include "nvx/qmshell/StartProgram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nvx::qmshell {
namespace {

// Opens the redirection file in the parent, so that a file that cannot be used keeps the
// program from starting at all.
int OpenOutput(const Redirection& output) {
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (output.append ? O_APPEND : 0);
    const int fd = ::open(output.file.c_str(), flags, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (!output.append && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, output.append ? O_APPEND : 0);
    return fd;
}

}  // namespace

std::unique_ptr<nvx::process::ChildProcess> StartProgram(const std::string& program,
                                                         const std::vector<std::string>& arguments,
                                                         const std::optional<Redirection>& output,
                                                         bool ownProcessGroup) {
    using nvx::process::kNullDevice;
    if (program.empty())
        return nullptr;
    int outputFd = -1;
    if (output && (outputFd = OpenOutput(*output)) < 0)
        return nullptr;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    nvx::process::SpawnOptions options;
    options.searchPath = true;
    options.ownProcessGroup = ownProcessGroup;
    // Whatever the child writes that nobody asked for goes nowhere: a desktop program's own
    // streams (a terminal, a log-in session's journal) are not the tools' business.
    options.descriptors = {{STDOUT_FILENO, outputFd >= 0 ? outputFd : kNullDevice},
                           {STDERR_FILENO, kNullDevice}};
    if (ownProcessGroup)
        options.descriptors.push_back({STDIN_FILENO, kNullDevice});
    auto child = nvx::process::ChildProcess::Start(argv, options);
    if (outputFd >= 0)
        ::close(outputFd);
    return child;
}

}  // namespace nvx::qmshell
