#pragma once
// Temporary-file names as GetTempPathA and GetTempFileNameA give them.
#include <string>

namespace nvx::sys {

// $TMPDIR, else /tmp, always ending in "/".
std::string TempPath();

// Creates a new empty file "<folder>/<prefix>XXXX.tmp" (at most three prefix characters, XXXX
// four hex digits) that did not exist before, and returns its path; empty text on failure.
std::string TempFileName(const std::string& folder, const std::string& prefix);

}  // namespace nvx::sys
