#include "nvx/system/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "nvx/files/UniqueFd.h"

namespace nvx::sys {

std::string TempPath() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string TempFileName(const std::string& folder, const std::string& prefix) {
    if (folder.empty())
        return {};
    std::string base = folder;
    if (base.back() != '/')
        base += '/';
    base += prefix.substr(0, 3);
    // Windows starts from a clock value and counts up; a random start keeps two processes apart.
    std::random_device seed;
    unsigned number = seed() & 0xFFFF;
    for (int attempt = 0; attempt < 0x10000; ++attempt, number = (number + 1) & 0xFFFF) {
        if (number == 0)
            continue;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%04X.tmp", number);
        const std::string name = base + suffix;
        // O_EXCL: never reuse, and never follow a link someone planted under the name.
        if (nvx::files::UniqueFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)))
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

}  // namespace nvx::sys
