#pragma once
// The commands of `nvx`, one file per group, and what runs them.
#include <string>
#include <vector>

#include "nvxcli/BackendCommands.h"
#include "nvxcli/ExitCodes.h"

namespace nvxcli {

struct Command {
    const char* group;     // "ticket"
    const char* name;      // "send"; empty for a group without subcommands
    const char* synopsis;  // the arguments after the command words, for --help
    const char* summary;
    std::vector<std::string> flags;   // beyond --json, --yes and --help
    std::vector<std::string> values;  // options that take a value
    int minOperands, maxOperands;
    // Runs on a Backend: the service, or in-process as root without it.
    int (*run)(BackendContext& context);
};

// Each group's commands.
std::vector<Command> StatusCommands();
std::vector<Command> TicketCommands();
std::vector<Command> BiosCommands();
std::vector<Command> PackageCommands();
std::vector<Command> OptionsCommands();

// The whole program: parses the command line, checks the rules every command shares (the
// administrator rule, the utility partition), runs the command and prints its result. Gives
// the exit code.
int RunNvx(const std::vector<std::string>& argv);

}  // namespace nvxcli
