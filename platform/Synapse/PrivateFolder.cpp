/*
 * Makes a fresh, uniquely named folder under a parent folder, and removes a folder tree while
 * ignoring any error.
 */
#include "nvx/synapse/PrivateFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

namespace nvx::synapse {

std::optional<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "XXXXXX";
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable, terminated copy.
    // For example, "/tmp" and "x-" give "/tmp/x-" followed by six characters.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return std::nullopt;  // mkdtemp makes the folder 0700
    return std::string(buffer.data());
}

void RemoveFolderTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace nvx::synapse
