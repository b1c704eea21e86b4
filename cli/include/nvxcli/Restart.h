#pragma once
// The end of the two off-line updates from a terminal: the BIOS password step on the maker's
// notebooks, then the off-line run scheduled and, unless --no-restart, the restart.
#include "nvxcli/Context.h"
#include "nvxwin/vault/OfflineUpdate.h"

namespace nvxcli {

// Asks for the BIOS administrator password when one is set and has the firmware check it; stops
// with "Invalid Password." when it is refused.
void BIOSPasswordStep(const Context& context);

// Before anything is done: the questions can be answered, and on the maker's notebooks with a
// BIOS password set, the password can be read.
void RequireAnswersForUpdate(const Context& context);

// Schedules `job` and restarts unless --no-restart; prints the result and gives the exit code.
int ScheduleAndRestart(const Context& context, nvxwin::OfflineJob job, bool clearBIOSSettings);

}  // namespace nvxcli
