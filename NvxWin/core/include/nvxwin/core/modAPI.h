#pragma once
// The administrator test and the restart scheduling around start-up and the update commands.
#include <string>

namespace nvxwin {

// True when the system-support library says the user has administrator rights; false when it
// says not, or is missing.
bool IsAdministrator();

// The RunOnce command that starts the program again at the next log-in: the program's own
// file, quoted, then " VIEWST" for "UPDATE_ST"; empty for another reason.
std::string RunOnceCommand(const std::string& reason);

// Writes the RunOnce entry for "UPDATE_ST" or "UPDATE_BIOS" (nothing for another reason) and
// asks the computer to restart. False when the restart could not be asked for (the restart
// command failed, or the system-support library is missing).
[[nodiscard]] bool ScheduleRestart(const std::string& reason);

}  // namespace nvxwin
