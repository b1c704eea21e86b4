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

bool ScheduleRestart(const std::string& reason) {
    // Without its RunOnce entry the program would not come back after the restart: no restart.
    if (const auto command = RunOnceCommand(reason);
        !command.empty() &&
        !WriteUserString("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "NvxWin", command))
        return false;
    const auto library = nvx::wsp::BoundLibrary();
    return library && library->Shutdown();
}

}  // namespace nvxwin
