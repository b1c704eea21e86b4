/*
 * Runs a built program from NVX_BIN_DIR inside a work folder and returns its exit code with its
 * standard output and error. Both streams go to hidden files in the work folder, which are read
 * and then removed. A pidfd waits for the end with a 30-second limit, after which the program is
 * killed with SIGKILL before it is reaped.
 */
#include "nvx/test/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "nvx/test/TempDir.h"

extern char** environ;

namespace nvx::test {
namespace {
constexpr std::chrono::milliseconds kTimeLimit{30000};
}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workDir) {
    const char* bin = std::getenv("NVX_BIN_DIR");
    if (!bin)
        throw std::runtime_error("NVX_BIN_DIR is not set");
    const std::string path = std::string(bin) + "/" + program;
    const auto outPath = workDir / ".stdout", errPath = workDir / ".stderr";

    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in order in the child: folder change first, then opening descriptors 1
    // and 2 as the two capture files.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + path);
    // A program that hangs is killed after a generous time and fails its test instead of the run.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        if (::poll(&ended, 1, static_cast<int>(kTimeLimit.count())) == 0)
            ::kill(pid, SIGKILL);
        ::close(pidfd);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    ProcessResult result;
    // Signals map to 1000 + signal, which no exit code (0 to 255) reaches; a SIGKILL after the
    // limit gives 1009.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

}  // namespace nvx::test
