// nvx-bios-password: the BIOS administrator password's hash. The password is typed at a terminal
// without echo (or read as one line from standard input) and never stands on a command line.
//
//   nvx-bios-password --set     stores its hash in the root-only file named by bios_password_file
//   nvx-bios-password --clear   removes that file: the BIOS has no administrator password
//   nvx-bios-password           prints the hash
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>

#include "nvx/platform/Settings.h"
#include "nvx/system/Latin1.h"
#include "nvx/wsp/BiosPasswordStore.h"
#include "nvx/wsp/NvxWSp.h"

namespace {

constexpr const char* kUsage =
    "usage: nvx-bios-password [--set | --clear]\n"
    "  --set    store the hash of the BIOS administrator password (typed, or one line on standard input)\n"
    "  --clear  remove the stored hash: the BIOS has no administrator password\n"
    "  (none)   print the hash\n";

// Turns the terminal's echo off while it lives.
class EchoOff {
public:
    EchoOff() : active_(::tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (!active_)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_;
};

std::optional<std::string> ReadLine(const char* prompt, bool terminal) {
    std::optional<EchoOff> quiet;
    if (terminal) {
        quiet.emplace();  // before the prompt: nothing typed after it is ever shown
        std::cerr << prompt << std::flush;
    }
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The password: typed twice at a terminal, one line otherwise. nullopt after a message.
std::optional<std::string> ReadPassword(bool confirm) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    const auto password = ReadLine("BIOS administrator password: ", terminal);
    if (!password || password->empty()) {
        std::cerr << "nvx-bios-password: an empty password is refused (--clear removes the password)\n";
        return std::nullopt;
    }
    if (terminal && confirm) {
        const auto again = ReadLine("The same password again: ", terminal);
        if (!again || *again != *password) {
            std::cerr << "nvx-bios-password: the two passwords differ; nothing was changed\n";
            return std::nullopt;
        }
    }
    return password;
}

int Fail(const std::string& text) {
    std::cerr << "nvx-bios-password: " << text << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc == 2 ? argv[1] : "";
    if (argc > 2 || (argc == 2 && option != "--set" && option != "--clear")) {
        std::cerr << kUsage;
        return 2;
    }
    if (option == "--clear") {
        const std::string problem = nvx::wsp::StoreBiosPasswordHash("");
        return problem.empty() ? 0 : Fail(problem);
    }
    const auto password = ReadPassword(option == "--set");
    if (!password)
        return 1;
    // The firmware takes Latin-1: "ä" typed at a UTF-8 terminal is the one byte E4 there, as
    // the program's windows and nvx hand it over.
    std::string firmwareBytes;
    if (!nvx::sys::ToLatin1(*password, firmwareBytes))
        return Fail(
            "the password holds a character the firmware does not take: only Latin-1 characters "
            "(such as a-z, digits, ä, é, ß) can be part of it; nothing was changed");
    const std::string hash = nvx::wsp::HashBiosPassword(firmwareBytes);
    if (hash.empty())
        return Fail("cannot hash the password");
    if (option.empty()) {
        std::cout << hash << "\n";
        return 0;
    }
    if (const std::string problem = nvx::wsp::StoreBiosPasswordHash(hash); !problem.empty())
        return Fail(problem);
    std::cerr << "The BIOS administrator password is set (" << nvx::platform::LoadSettings().biosPasswordFile
              << ").\n";
    return 0;
}
