/*
 * Splits an installer command line into program and arguments, runs the installer, and turns its
 * outcome into either an empty string or a message for the user.
 */
#include "nvxwin/net/InstallerRun.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nvx/synapse/PackageInstaller.h"
#include "nvxwin/core/modNVXW.h"
#include "nvxwin/texts/Texts.h"

namespace nvxwin {

std::pair<std::string, std::string> SplitCommandLine(const std::string& commandLine) {
    // Only the first space splits the line, so "a b c" gives "a" and "b c". A leading space gives
    // an empty program.
    const auto space = commandLine.find(' ');
    if (space == std::string::npos)
        return {commandLine, std::string()};
    return {commandLine.substr(0, space), commandLine.substr(space + 1)};
}

std::string InstallerFailure(const std::string& program, const std::string& arguments) {
    // The runner cannot tell "not started" from "succeeded": a program that cannot run is
    // caught before.
    if (program.find('/') != std::string::npos && ::access(program.c_str(), X_OK) != 0)
        return LoadText(txt::kMsgErrorInstallingFiles) + "\r\n" + program + ": " + std::strerror(errno);
    const std::int32_t code = RunAndWait(program, arguments);
    if (code == 0)
        return {};
    // A zero from InstallerTextNumber means the code has no text of its own, so the generic
    // message with the number follows.
    if (const int text = nvx::synapse::InstallerTextNumber(code); text != 0)
        return LoadText(text);
    return LoadText(txt::kMsgErrorInstallingFiles) + "\r\n" + program + ": exit code " + std::to_string(code);
}

}  // namespace nvxwin
