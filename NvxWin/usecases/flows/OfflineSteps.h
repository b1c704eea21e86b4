#pragma once
// The steps both off-line updates end with: the BIOS password on the maker's notebooks, the run
// scheduled, and the RunOnce entry and the restart.
#include <optional>

#include "nvxwin/usecases/flows/Flows.h"

namespace nvxwin::usecases::flows {

// The password the run must be given: empty when none is needed; nothing when the user
// cancelled the password dialog.
std::optional<std::string> PasswordForRun(Backend& backend, Questions& questions, const std::string& title);

// Schedules `run`, then with `restart` writes the RunOnce entry here (the user's own hive) and
// asks the Backend to restart.
FlowOutcome ScheduleAndRestart(Backend& backend, JobEvents& events, OfflineRun run, bool clearBIOSSettings,
                               const std::string& password, bool restart);

// The end of a flow the user stopped (a No, a Cancel, Ctrl-C).
FlowOutcome Stopped();

}  // namespace nvxwin::usecases::flows
