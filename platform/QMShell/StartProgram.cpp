#include "nvx/qmshell/StartProgram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nvx/files/UniqueFd.h"

namespace nvx::qmshell {
namespace {

// Opens the redirection file in the parent, so that a file that cannot be used keeps the
// program from starting at all.
nvx::files::UniqueFd OpenOutput(const Redirection& output) {
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (output.append ? O_APPEND : 0);
    nvx::files::UniqueFd fd(::open(output.file.c_str(), flags, 0600));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (!output.append && ::ftruncate(fd.get(), 0) != 0))
        return {};
    ::fcntl(fd.get(), F_SETFL, output.append ? O_APPEND : 0);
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
    nvx::files::UniqueFd outputFd;
    if (output && !(outputFd = OpenOutput(*output)))
        return nullptr;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    nvx::process::SpawnOptions options;
    options.searchPath = true;
    options.ownProcessGroup = ownProcessGroup;
    // Whatever the child writes that nobody asked for goes nowhere: a desktop program's own
    // streams (a terminal, a log-in session's journal) are not the tools' business.
    options.descriptors = {{STDOUT_FILENO, outputFd ? outputFd.get() : kNullDevice},
                           {STDERR_FILENO, kNullDevice}};
    if (ownProcessGroup)
        options.descriptors.push_back({STDIN_FILENO, kNullDevice});
    return nvx::process::ChildProcess::Start(argv, options);
}

}  // namespace nvx::qmshell
