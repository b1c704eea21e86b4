/*
 * Builds a one-line system description from uname and the distribution's os-release file, and
 * keeps it in a function-local static string. Run fills that string and GetOSInfo hands it back,
 * so GetOSInfo throws until a Run has succeeded.
 */
#include "nvx/lancfg/NvxLanCfg.h"

#include <sys/utsname.h>

#include <fstream>
#include <stdexcept>

namespace nvx::lancfg {
namespace {

std::string& Gathered() {
    static std::string text;
    return text;
}

std::string PrettyName(const std::string& osRelease) {
    std::ifstream in(osRelease);
    for (std::string line; std::getline(in, line);) {
        // rfind at position 0 matches only lines that begin with the key, and the 12 characters
        // skipped below are exactly "PRETTY_NAME=".
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return "unknown distribution";
}

}  // namespace

void Run(std::int32_t) {
    utsname name{};
    // When uname fails, whatever an earlier Run gathered (or nothing) stays in place.
    if (uname(&name) != 0)
        return;
    Gathered() = std::string(name.sysname) + " " + name.release + " " + name.machine + "; " +
                 PrettyName("/etc/os-release");
}

std::string GetOSInfo() {
    if (Gathered().empty())
        throw std::runtime_error("no system description gathered");
    return Gathered();
}

}  // namespace nvx::lancfg
