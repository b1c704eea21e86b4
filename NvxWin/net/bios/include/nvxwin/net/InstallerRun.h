#pragma once
// The package installer that follows a package download: its command line and its run.
#include <string>
#include <utility>

namespace nvxwin {

// The installer command line split at its first space into the program and its arguments;
// without a space the whole text is the program.
std::pair<std::string, std::string> SplitCommandLine(const std::string& commandLine);

// Runs the installer and waits for it. Empty when it installed; otherwise its message for the
// user: the text of its exit code (1731-1734), or "Error installing files." with what went wrong
// for a program that could not run, crashed or gave a code of its own.
std::string InstallerFailure(const std::string& program, const std::string& arguments);

}  // namespace nvxwin
