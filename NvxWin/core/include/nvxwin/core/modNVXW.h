#pragma once
// Small operating-system helpers: running a tool and waiting for its exit code, short paths,
// the Windows-family test and trimming blanks.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace nvxwin {

// "File not found" (error 53): RunAndWait on the 95/98/Me path found no "errlevel.$$$".
class FileNotFoundError : public std::runtime_error {
public:
    explicit FileNotFoundError(const std::string& file) : std::runtime_error("File not found: " + file) {}
    static constexpr int Number() { return 53; }
};

// Runs `program` with the argument text and waits for its end, processing events (the event
// pump) about every 20 ms meanwhile. No shell ever sees the text: it is split into words
// (double quotes group) and a ">" sends standard output to the file named after it (see
// nvx/qmshell/CommandLine.h). Gives the exit code, kKilledBySignal + the signal number (a
// negative status outside 0..255) for a program that a signal killed, and 0 when the program
// cannot be started (or its output file cannot be made).
// On the 95/98/Me family the program runs under QMShell (the program folder's "QMShell"), and
// the code comes from "errlevel.$$$" in the current directory, which is then deleted; a missing
// "errlevel.$$$" throws FileNotFoundError.
constexpr std::uint32_t kKilledBySignal = 0xC0000000u;  // the family of Windows' crash statuses
std::int32_t RunAndWait(const std::string& program, const std::string& arguments);

// The command line that the 95/98/Me family hands to Windows for `program`:
// "command.com /c <short program folder>\QMShell.com <short program> <arguments>".
std::string Win9xCommandLine(const std::string& program, const std::string& arguments);

// Linux has no 8.3 names: the path itself when it exists, empty text otherwise.
std::string ShortPathName(const std::string& path);

// True on the 95/98/Me family: the platform probe answers platform id 1.
bool IsWindows9x();

// Gives the platform id that the version information reports (1: 95/98/Me, 2: NT family), or
// nullopt when it cannot be read. The real probe answers 2; tests set a fake one.
using PlatformProbe = std::function<std::optional<std::uint32_t>()>;
void SetPlatformProbe(PlatformProbe probe);  // empty restores the real probe

// The text without spaces, carriage returns and line feeds at either end (tabs stay).
std::string TrimBlanks(const std::string& text);

}  // namespace nvxwin
