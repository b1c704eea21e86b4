#include "nvx/qmshell/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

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

// Debian 12's <sys/pidfd.h> lacks the C linkage that C++ needs, so the call goes direct.
int PidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

int ExitCodeFromStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::optional<Redirection>& output) {
    if (program.empty())
        return nullptr;
    int outputFd = -1;
    if (output && (outputFd = OpenOutput(*output)) < 0)
        return nullptr;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Whatever the child writes that nobody asked for goes nowhere: a desktop program's own
    // streams (a terminal, a log-in session's journal) are not the tools' business.
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The caller's blocked signals and ignored SIGPIPE are not the child's business.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (outputFd >= 0)
        ::close(outputFd);
    if (error != 0)
        return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, PidfdOpen(pid)));
}

ChildProcess::~ChildProcess() {
    if (!ended_)
        Reap(false);  // a child still running is left to finish on its own
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

bool ChildProcess::Reap(bool block) {
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0)
        return false;
    ended_ = true;
    exitCode_ = done == pid_ ? ExitCodeFromStatus(status) : 0;  // reaped elsewhere: nothing to report
    signal_ = done == pid_ && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (ended_)
        return true;
    if (timeout.count() < 0)
        return Reap(true);
    if (pidfd_ >= 0) {
        pollfd ready{pidfd_, POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        return n > 0 ? Reap(true) : Reap(false);
    }
    if (Reap(false))
        return true;
    std::this_thread::sleep_for(timeout);
    return Reap(false);
}

}  // namespace nvx::qmshell
