#pragma once
// Starting a program as a child process, never through a shell, and waiting for its end.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nvx/qmshell/CommandLine.h"

namespace nvx::qmshell {

class ChildProcess {
public:
    // Starts `program` (searched in PATH when it holds no "/") with `arguments`, in the caller's
    // environment and current directory, with a clear signal mask. When `output` is given the
    // child's standard output goes to that file: created 0600 (an existing regular file is
    // truncated, or appended to), never through a symbolic link, never a device or a pipe.
    // Otherwise it goes to /dev/null, as the child's standard error always does: nothing a child
    // writes reaches the caller's own streams. Null when the program or the output file cannot
    // be opened.
    static std::unique_ptr<ChildProcess> Start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const std::optional<Redirection>& output = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Blocks until the child ends or `timeout` passes (forever when negative); true when it has
    // ended. Does not use the processor while it waits.
    bool Wait(std::chrono::milliseconds timeout);

    // The exit status once ended: the program's exit code, or 128 + the signal number when a
    // signal killed it (as shells report it).
    int ExitCode() const { return exitCode_; }
    // The signal that killed the child, 0 when it ended by itself.
    int TerminatingSignal() const { return signal_; }

private:
    ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    bool Reap(bool block);

    pid_t pid_;
    int pidfd_;  // -1 where the kernel has no pidfd_open
    bool ended_ = false;
    int exitCode_ = 0;
    int signal_ = 0;
};

// Decodes a waitpid status as ExitCode() does.
int ExitCodeFromStatus(int status);

}  // namespace nvx::qmshell
