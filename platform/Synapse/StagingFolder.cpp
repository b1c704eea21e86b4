/*
 * Decides whether a path names one of the search engine's staging folders, and returns an empty
 * string when it does or a message saying why not. The path must have no "." or ".." parts, must
 * sit directly in the temp folder, and must be named with the staging prefix plus six letters or
 * digits. On disk it must be a real directory owned by this user, with no group or other
 * permission bits.
 */
#include "nvx/synapse/StagingFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace nvx::synapse {
namespace {

namespace fs = std::filesystem;

// The path as written, without a trailing "/", when it holds no "." or ".." component.
std::optional<fs::path> Plain(const std::string& path) {
    // Iterating a path with a trailing "/" yields an empty last element, which is skipped. So
    // "/tmp/a/" gives "/tmp/a", while "/tmp/../a" gives nullopt.
    fs::path plain;
    for (const auto& part : fs::path(path)) {
        if (part == "." || part == "..")
            return std::nullopt;
        if (!part.empty())
            plain /= part;
    }
    return plain;
}

}  // namespace

// The name must be the prefix followed by exactly six ASCII letters or digits. With a
// four-character prefix, only ten-character names can pass.
bool IsPrivateFolderName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string CheckStagingFolder(const std::string& folder, const std::string& tempFolder) {
    const auto path = Plain(folder), temp = Plain(tempFolder);
    // Both sides go through Plain, so the temp folder "/tmp/" and the folder "/tmp/x" compare
    // equal at the parent. The check is textual only: no links are resolved.
    if (!path || !temp || path->parent_path() != *temp ||
        !IsPrivateFolderName(path->filename().string(), kStagingPrefix))
        return "not a staging folder of the search engine (" + std::string(kStagingPrefix) + "XXXXXX in " +
               tempFolder + "): " + folder;
    struct stat info {};
    // lstat makes a symlink with the right name count as missing.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "the staging folder is missing: " + folder;
    // The mask 077 rejects any group or other bit, so even 0750 fails.
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return "the staging folder is not private to this user: " + folder;
    return {};
}

}  // namespace nvx::synapse
