#pragma once
// The identification tools of the program folder and the scratch file "_nvxw.$$$" in the
// current directory that their output is sent to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nvxwin::tool {

inline constexpr const char* kScratchFile = "_nvxw.$$$";

// Runs the tool `name` of the program folder with the argument text through RunAndWait and
// gives its exit code (0 when it cannot be started). nullopt when the run itself fails (the
// 95/98/Me path without an exit-code file).
std::optional<std::int32_t> Run(const std::string& name, const std::string& arguments);

// The lines of the scratch file: a line ends at CR LF, a lone CR or LF (the tools write LF).
// nullopt when the file cannot be opened or read.
std::optional<std::vector<std::string>> ReadScratchLines();

// Removes the scratch file; a failure (most often: it is not there) is ignored.
void DeleteScratchFile();

// Upper-case hexadecimal of a code, with a leading zero below 16 when `twoDigits` is set.
std::string Hex(std::int32_t code, bool twoDigits);

}  // namespace nvxwin::tool
