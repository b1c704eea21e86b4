#include "nvxwin/core/modNVXW.h"

#include <cstdio>
#include <fstream>
#include <limits>

#include "nvx/qmshell/StartProgram.h"
#include "nvx/system/EventPump.h"
#include "nvx/system/Paths.h"

namespace nvxwin {
namespace {

constexpr std::uint32_t kPlatformWin32Windows = 1;  // the 95/98/Me family
constexpr std::uint32_t kPlatformWin32NT = 2;
constexpr std::chrono::milliseconds kWaitPass(20);
const char* const kErrorLevelFile = "errlevel.$$$";

PlatformProbe& Probe() {
    static PlatformProbe probe;
    return probe;
}

// The number a line starts with (blanks, an optional sign, digits), 0 when it starts otherwise.
std::int32_t LeadingNumber(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    const bool negative = line[i] == '-';
    if (line[i] == '-' || line[i] == '+')
        ++i;
    long long number = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        number = number * 10 + (line[i] - '0');
        if (number > std::numeric_limits<std::uint32_t>::max())
            return 0;
    }
    return static_cast<std::int32_t>(negative ? -number : number);
}

// The 95/98/Me family leaves the exit code with QMShell's file; read it and delete it.
std::int32_t TakeErrorLevel() {
    std::ifstream file(kErrorLevelFile, std::ios::binary);
    if (!file)
        throw FileNotFoundError(kErrorLevelFile);
    std::string line;
    std::getline(file, line);
    file.close();
    std::remove(kErrorLevelFile);
    return LeadingNumber(line);
}

}  // namespace

std::string Win9xCommandLine(const std::string& program, const std::string& arguments) {
    return "command.com /c " + ShortPathName(nvx::sys::ProgramFolder()) + "\\QMShell.com " +
           ShortPathName(program) + " " + arguments;
}

std::int32_t RunAndWait(const std::string& program, const std::string& arguments) {
    const bool win9x = IsWindows9x();
    std::unique_ptr<nvx::process::ChildProcess> child;
    // The tool is waited for to its end, whatever happens meanwhile: a terminal's Ctrl-C (sent to
    // the whole foreground group) must not cut an installer in the middle, so it gets a group of
    // its own and is left for this program to turn into a cancel after it.
    constexpr bool kOwnGroup = true;
    if (win9x) {
        // QMShell takes the argument text apart itself, as it would on that family.
        std::remove(kErrorLevelFile);  // a stale file must not pass for this run's result
        std::vector<std::string> words{ShortPathName(program)};
        if (!arguments.empty())
            words.push_back(arguments);
        child = nvx::qmshell::StartProgram(nvx::sys::ProgramFolder() + "/QMShell", words, std::nullopt,
                                           kOwnGroup);
    } else if (const auto line = nvx::qmshell::ParseCommandLine(arguments)) {
        child = nvx::qmshell::StartProgram(program, line->arguments, line->output, kOwnGroup);
    }
    // On that family command.com always starts; without QMShell no exit code is left behind.
    if (!child)
        return win9x ? TakeErrorLevel() : 0;

    bool ended = false;
    while (!ended) {
        ended = child->Wait(kWaitPass);
        nvx::sys::PumpEvents();
    }
    if (win9x)
        return TakeErrorLevel();
    // A crash must not read as an answer: tools answer with codes 0..255, so a program killed
    // by a signal gives a status outside that range, as a crashed Windows program does.
    if (const int signal = child->TerminatingSignal())
        return static_cast<std::int32_t>(kKilledBySignal + signal);
    return child->ExitCode();
}

std::string ShortPathName(const std::string& path) {
    return nvx::sys::ShortPath(path);
}

bool IsWindows9x() {
    const auto platformId = Probe() ? Probe()() : std::optional<std::uint32_t>(kPlatformWin32NT);
    return platformId && *platformId == kPlatformWin32Windows;
}

void SetPlatformProbe(PlatformProbe probe) {
    Probe() = std::move(probe);
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \r\n") - first + 1);
}

}  // namespace nvxwin
