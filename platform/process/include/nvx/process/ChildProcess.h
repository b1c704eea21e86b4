#pragma once
// A started child process that is waited for: its end, its exit code or the signal that ended it.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "nvx/files/UniqueFd.h"
#include "nvx/process/Spawn.h"

namespace nvx::process {

class ChildProcess {
public:
    // Starts `argv` as Spawn does. Null when it cannot be started, with the reason in `error`.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                               const SpawnOptions& options, int* error = nullptr);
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
    pid_t Pid() const { return pid_; }

private:
    ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    bool Reap(bool block);

    pid_t pid_;
    nvx::files::UniqueFd pidfd_;  // none where the kernel has no pidfd_open
    bool ended_ = false;
    int exitCode_ = 0;
    int signal_ = 0;
};

// Decodes a waitpid status as ExitCode() does.
int ExitCodeFromStatus(int status);

}  // namespace nvx::process
