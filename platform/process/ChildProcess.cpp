/*
 * Wraps a spawned child. Start launches it through Spawn and opens a pidfd for it. Wait either
 * blocks, or polls that pidfd for up to a timeout, and then reaps the child. The destructor makes
 * one last non-blocking reap. Once a reap sees the child end, ended_ stays true and the exit code
 * and signal are kept, so later Wait calls return at once.
 */
#include "nvx/process/ChildProcess.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace nvx::process {
namespace {

// Debian 12's <sys/pidfd.h> lacks the C linkage that C++ needs, so the call goes direct.
int PidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

// Follows the shell convention: a child killed by signal 9 gives 137. A status that is neither an
// exit nor a signal gives 0.
int ExitCodeFromStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                  const SpawnOptions& options, int* error) {
    pid_t pid = 0;
    const int failure = Spawn(argv, options, pid);
    if (error)
        *error = failure;
    if (failure != 0)
        return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, PidfdOpen(pid)));
}

ChildProcess::~ChildProcess() {
    if (!ended_)
        Reap(false);  // a child still running is left to finish on its own
}

bool ChildProcess::Reap(bool block) {
    int status = 0;
    pid_t done;
    // The call is retried when a signal interrupts it. With WNOHANG, a child that is still running
    // gives 0, and the child is then not marked as ended.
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
    // A negative timeout means waiting without limit, in a blocking waitpid.
    if (timeout.count() < 0)
        return Reap(true);
    if (pidfd_) {
        pollfd ready{pidfd_.get(), POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        // The pidfd becomes readable when the child exits. On a timeout, the non-blocking reap
        // still catches an exit that happened just after the poll gave up.
        return n > 0 ? Reap(true) : Reap(false);
    }
    if (Reap(false))
        return true;
    // Without a pidfd, the thread sleeps once for the whole timeout and then checks again. A child
    // that ends early is only seen after the full timeout.
    std::this_thread::sleep_for(timeout);
    return Reap(false);
}

}  // namespace nvx::process
