#pragma once
// The per-user RunOnce list: each command under HKCU\...\RunOnce runs once at the user's next
// log-in. Its value is removed before the command starts, as Windows does, so a command that
// crashes or restarts the machine is never run twice.
#include <string>
#include <vector>

namespace nvx::runonce {

struct Started {
    std::string valueName;
    std::string command;
    bool started = false;  // false: the command could not be taken apart or started
};

// Removes and starts every string value of the RunOnce key, in the hive's order. Commands are
// taken apart into words (double quotes group), never given to a shell, and are not waited for.
std::vector<Started> RunOnceCommands();

}  // namespace nvx::runonce
