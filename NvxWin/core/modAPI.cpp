/*
 * Answers the administrator test and the restart request through the bound system-support library,
 * and writes the RunOnce command that brings the program back; ScheduleRestart asks for a restart
 * only once that entry is written.
 */
#include "nvxwin/core/modAPI.h"

#include "nvx/system/Paths.h"
#include "nvx/wsp/Library.h"
#include "nvxwin/core/modRegistry.h"

namespace nvxwin {

bool IsAdministrator() {
    const auto library = nvx::wsp::BoundLibrary();
    return library && library->RunningAsAdministrator() != 0;
}

std::string RunOnceCommand(const std::string& reason) {
    const std::string program = "\"" + nvx::sys::ProgramFolder() + "/NvxWin\"";
    if (reason == "UPDATE_ST")
        return program + " VIEWST";
    if (reason == "UPDATE_BIOS")
        return program;
    return {};
}

bool WriteRunOnceEntry(const std::string& reason) {
    const auto command = RunOnceCommand(reason);
    // An empty command, for any other reason, counts as written, so the restart still goes ahead.
    return command.empty() ||
           WriteUserString("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "NvxWin", command);
}

bool RequestRestart() {
    const auto library = nvx::wsp::BoundLibrary();
    return library && library->Shutdown();
}

bool ScheduleRestart(const std::string& reason) {
    return WriteRunOnceEntry(reason) && RequestRestart();
}

}  // namespace nvxwin
