#pragma once
// Starting a program the way QMShell.com does: its arguments from the DOS command line, its
// standard output to the redirection's file or nowhere.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nvx/process/ChildProcess.h"
#include "nvx/qmshell/CommandLine.h"

namespace nvx::qmshell {

// Starts `program` (searched in PATH when it holds no "/") with `arguments`, in the caller's
// environment and current directory. When `output` is given the child's standard output goes to
// that file: created 0600 (an existing regular file is truncated, or appended to), never through
// a symbolic link, never a device or a pipe. Otherwise it goes to /dev/null, as the child's
// standard error always does: nothing a child writes reaches the caller's own streams. With
// `ownProcessGroup` the child also reads nothing of the caller's terminal (its input is
// /dev/null), where it would be stopped. Null when the program or the output file cannot be
// opened.
std::unique_ptr<nvx::process::ChildProcess> StartProgram(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::optional<Redirection>& output = std::nullopt, bool ownProcessGroup = false);

}  // namespace nvx::qmshell
