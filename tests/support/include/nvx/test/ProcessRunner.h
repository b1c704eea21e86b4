#pragma once
// Runs a program of the build's bin folder as a child process, its output captured in files.
#include <filesystem>
#include <string>
#include <vector>

namespace nvx::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs NVX_BIN_DIR/`program` with `arguments` in `workDir`, with this process's environment. A
// program still running after 30 s is killed (exit code 1000 + 9).
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workDir);

}  // namespace nvx::test
