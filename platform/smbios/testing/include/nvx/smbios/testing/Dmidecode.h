#pragma once
// dmidecode as an oracle for fixtures: `dmidecode --from-dump FILE ARGS...`.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace nvx::smbios::testing {

inline std::optional<std::string> DmidecodePath() {
    for (const char* path : {"/usr/sbin/dmidecode", "/sbin/dmidecode", "/usr/bin/dmidecode"}) {
        if (std::filesystem::exists(path))
            return std::string(path);
    }
    return std::nullopt;
}

// Standard output of dmidecode on the dump (standard error dropped); the paths are our own temp
// files and fixed option words, quoted for the shell.
inline std::string Dmidecode(const std::filesystem::path& dump, const std::string& arguments) {
    const std::string command =
        *DmidecodePath() + " --from-dump '" + dump.string() + "' " + arguments + " 2>/dev/null";
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
        ::pclose(pipe);
    }
    return output;
}

}  // namespace nvx::smbios::testing
