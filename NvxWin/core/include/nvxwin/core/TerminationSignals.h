#pragma once
// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C in the terminal, a closed session) end the program
// as they always did, but the private working folder goes first, so nothing stays behind.
#include <filesystem>

namespace nvxwin {

// Installs the handlers (once). A signal is handed to a thread of its own, which removes the
// folder and then ends the process by the same signal, whatever the windows are doing.
void CleanUpOnTermination();

// What the handlers remove: the working folder while it exists, empty for nothing.
void SetFolderToRemove(const std::filesystem::path& folder);

}  // namespace nvxwin
