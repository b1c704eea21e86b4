#include "nvx/platform/Settings.h"
#include "nvx/qmshell/CommandLine.h"
#include "nvx/qmshell/StartProgram.h"
#include "nvx/wsp/NvxWSp.h"

namespace nvx::wsp {

// The restart command comes from the administrator's settings. It is taken apart into words
// like every command line of the program and started directly, so no shell ever reads it.
bool Shutdown() {
    const auto command = qmshell::ParseCommandLine(platform::LoadSettings().restartCommand);
    if (!command || command->arguments.empty())
        return false;
    const std::vector<std::string> arguments(command->arguments.begin() + 1, command->arguments.end());
    auto child = qmshell::StartProgram(command->arguments.front(), arguments, command->output);
    // The restart command returns at once (systemctl reboot queues the job); reap it.
    return child && child->Wait(std::chrono::milliseconds(-1)) && child->ExitCode() == 0;
}

}  // namespace nvx::wsp
