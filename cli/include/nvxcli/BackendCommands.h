#pragma once
// The commands that run on a Backend: through the service nvxd when the system bus offers it
// (nvx then runs as whoever typed it, and polkit decides), or in this process on the core when
// nvx runs as root on a machine without it (a rescue shell, a container).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nvxcli/Arguments.h"
#include "nvxcli/Output.h"
#include "nvxwin/usecases/Backend.h"

namespace nvxcli {

struct BackendContext {
    const Arguments& args;
    std::vector<std::string> operands;  // the words after the command's own
    Output& out;
    nvxwin::usecases::Backend& backend;
    std::string startFolder;  // where nvx was started: relative paths of the user start there
};

// What a run holds while a command runs on a Backend.
struct BackendSession {
    virtual ~BackendSession() = default;
    virtual nvxwin::usecases::Backend& Get() = 0;
};

// The service when the system bus (DBUS_SYSTEM_BUS_ADDRESS honoured) has it or can start it,
// with polkit's text agent on a terminal;
// otherwise, for root, the core in-process after the machine's checks (`checkMachine`). Anyone
// else without the service: Stop{kNeedsAdmin}.
std::unique_ptr<BackendSession> OpenBackend(const std::function<void()>& checkMachine);

// A job's events on the output; SIGINT and SIGTERM ask the job to cancel.
nvxwin::usecases::JobEvents OutputEvents(Output& out);

// A refusal's exit code: not authorized 4, no partition 6, a refused value 2, else 1.
int RefusalExit(const nvxwin::usecases::Refusal& refusal);

}  // namespace nvxcli
