#pragma once
// Private working folders (mode 0700, fresh names) for downloads in progress.
#include <optional>
#include <string>

namespace nvx::synapse {

// Creates "<parent>/<prefix>XXXXXX" with a fresh name; nullopt on failure.
std::optional<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix);

// Removes a folder and everything below it, never following links; errors are ignored.
void RemoveFolderTree(const std::string& path);

}  // namespace nvx::synapse
