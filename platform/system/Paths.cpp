/*
 * Locates the program's folder, a non-empty $NVX_BIN_DIR first, and answers a path only when it
 * exists.
 */
#include "nvx/system/Paths.h"

#include <cstdlib>
#include <filesystem>

namespace nvx::sys {

std::string ProgramFolder() {
    if (const char* override = std::getenv("NVX_BIN_DIR"); override && *override)
        return override;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable /proc link the answer is ".", the current folder.
    return error ? std::string(".") : exe.parent_path().string();
}

std::string ShortPath(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error) ? path : std::string();
}

}  // namespace nvx::sys
