#pragma once
// Starting a program: the one way every part of the system starts another process. Never through
// a shell: the program is a path (or a name looked up in PATH when asked) and the argument vector
// is passed as it is. Everything the child needs (arguments, environment, the PATH lookup) is
// built before the process is split, and the child does only async-signal-safe calls until it
// runs the program. In the child every signal is back to its default and none is blocked, and
// every descriptor but 0, 1, 2 and the named ones is closed.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace nvx::process {

// One of the child's descriptors: `number` in the child is `from` of the caller, or /dev/null
// (read and write) when `from` is kNullDevice. Descriptors 0-2 not named are the caller's.
inline constexpr int kNullDevice = -1;
struct ChildDescriptor {
    int number;
    int from;
};

struct SpawnOptions {
    // A process group of its own: a terminal's Ctrl-C (sent to the whole foreground group) does
    // not reach the child, which then ends only when its parent asks it to.
    bool ownProcessGroup = false;
    // Sent to the child when the thread that started it ends (PR_SET_PDEATHSIG), so that a child
    // never outlives a killed parent. 0: none. Start such a child from a thread that lives as
    // long as the child should (the program's main thread).
    int parentDeathSignal = 0;
    // Look a program name without "/" up in PATH.
    bool searchPath = false;
    std::vector<ChildDescriptor> descriptors;
    // The child's whole environment ("NAME=value"); the caller's when not given.
    std::optional<std::vector<std::string>> environment;
};

// Starts `argv[0]` with `argv`. 0 with `pid` set, or the errno of the failure (ENOENT for a
// program that is not there, EACCES for one that may not run): the program was not started.
[[nodiscard]] int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options, pid_t& pid);

// The caller's environment with each "NAME=value" of `set` in place of its NAME.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set);

}  // namespace nvx::process
