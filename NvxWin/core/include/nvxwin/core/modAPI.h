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

// Writes the RunOnce entry for "UPDATE_ST" or "UPDATE_BIOS" into the user's own hive (nothing
// for another reason). The client that asks for the restart writes it, as the user; under sudo
// or pkexec the hive is the invoking user's. False when it could not be written.
[[nodiscard]] bool WriteRunOnceEntry(const std::string& reason);

// Asks the computer to restart (the system-support library's restart command). False when the
// restart could not be asked for (the command failed, or the library is missing).
[[nodiscard]] bool RequestRestart();

// WriteRunOnceEntry, then RequestRestart: without its RunOnce entry the program would not come
// back after the restart, so no restart then.
[[nodiscard]] bool ScheduleRestart(const std::string& reason);

}  // namespace nvxwin
