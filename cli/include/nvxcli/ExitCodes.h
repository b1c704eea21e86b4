#pragma once
// What `nvx` tells its caller: the exit codes its manual page documents.

#include <string>

namespace nvxcli {

enum ExitCode : int {
    kDone = 0,
    kFailed = 1,        // the action failed; the text says why
    kUsage = 2,         // a wrong command line, or a question nobody can answer
    kNotAvailable = 3,  // nothing newer on the web, nothing to flash
    kNeedsAdmin = 4,    // the user may not administer the machine
    kCancelled = 5,     // SIGINT or SIGTERM, or the user said no
    kNoPartition = 6,   // no utility partition on this machine
};

// The name of a code in the JSON result ("done", "failed", ...).
const char* ExitName(int code);

// Ends a command early with its code and the text for the user.
struct Stop {
    int code;
    std::string text;
};

}  // namespace nvxcli
