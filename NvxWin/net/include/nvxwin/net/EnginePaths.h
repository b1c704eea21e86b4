#pragma once
// Checks on the paths and commands that come back from the search engine, before anything is
// deleted, copied or run: a fetched engine copy and a folder to remove lie directly below the
// engine's own folder, and an installer command names our installer in the program folder.
#include <string>

namespace nvxwin {

// The engine program file in a folder (Linux files carry no ".exe").
inline constexpr const char* kEngineProgram = "Synapse";
// The package installer in the program folder.
inline constexpr const char* kPackageInstaller = "nvx-install-package";

// Empty text when `folder` is `engineFolder` (no ".." in it) and `subFolder` is a plain name of a
// real folder in it (not a link); otherwise what is wrong, for the user.
std::string CheckEngineSubFolder(const std::string& engineFolder, const std::string& folder,
                                 const std::string& subFolder);

// As CheckEngineSubFolder, and the sub-folder holds the engine program as a regular file (not a link).
std::string CheckFetchedEngine(const std::string& engineFolder, const std::string& folder,
                               const std::string& subFolder);

// Empty text when the command line is `programFolder` + "/nvx-install-package", a space and one
// argument without redirection (">"), in double quotes when it holds a space, naming a staging
// folder of the engine in `tempFolder` (nvx/synapse/StagingFolder.h); otherwise what is wrong.
std::string CheckInstallerCommand(const std::string& commandLine, const std::string& programFolder,
                                  const std::string& tempFolder);

}  // namespace nvxwin
