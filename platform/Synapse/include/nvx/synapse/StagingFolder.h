#pragma once
// The folder in which the engine hands a downloaded package to the installer:
// "<temporary folder>/nvx-package.XXXXXX", private to the user (a real folder, mode 0700), holding
// "package.tar" and "install.json". The engine makes it, the wrapper checks the one the engine
// names, and the installer uses and removes only a folder that is one.
#include <string>

namespace nvx::synapse {

inline constexpr const char* kStagingPrefix = "nvx-package.";
inline constexpr const char* kStagedArchive = "package.tar";
inline constexpr const char* kStagedManifest = "install.json";

// True when `name` is `prefix` and the six letters or digits that mkdtemp adds.
bool IsPrivateFolderName(const std::string& name, const std::string& prefix);

// Empty text when `folder` is named as the engine names a staging folder, directly below
// `tempFolder` (compared by name, no "." or ".." and no link followed), and is a real folder owned
// by this user with mode 0700; otherwise what is wrong.
std::string CheckStagingFolder(const std::string& folder, const std::string& tempFolder);

}  // namespace nvx::synapse
