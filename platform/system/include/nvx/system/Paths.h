#pragma once
// Where the program lives and path forms the Windows calls answer.
#include <string>

namespace nvx::sys {

// Folder of the running executable (from /proc/self/exe), without a trailing "/".
// $NVX_BIN_DIR, when set, takes its place so tests can run tools from the build's bin folder.
std::string ProgramFolder();

// Linux has no 8.3 names: the path itself when it exists, empty text when it does not.
std::string ShortPath(const std::string& path);

}  // namespace nvx::sys
