#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "nvxcli/Cancel.h"
#include "nvxcli/Questions.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxcli {
namespace {

// One line of standard input without its line end; false at its end. A signal while waiting
// cancels.
bool ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (CancelRequested())
                throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
            continue;
        }
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void Wipe(std::string& secret) {
    secret.assign(secret.size(), '\0');
    secret.clear();
}

}  // namespace

void RequireAnswers(const Context& context, const char* flag) {
    RequireAnswers(context.args, flag);
}

bool Confirm(const Context& context, const std::string& question, const char* flag) {
    return Confirm(context.args, question, flag);
}

void RequireAnswers(const Arguments& args, const char* flag) {
    if (!args.Has(flag) && !::isatty(STDIN_FILENO))
        throw Stop{kUsage,
                   "this needs an answer and standard input is not a terminal: pass " + std::string(flag)};
}

bool Confirm(const Arguments& args, const std::string& question, const char* flag) {
    if (args.Has(flag))
        return true;
    RequireAnswers(args, flag);
    std::fprintf(stderr, "%s [y/N] ", Output::Plain(question).c_str());
    std::fflush(stderr);
    std::string answer;
    if (!ReadLine(answer))
        return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

std::string ReadPassword(const Context& context, const std::string& prompt) {
    std::string password;
    if (context.args.Has("--password-stdin")) {
        ReadLine(password);
        return password;
    }
    if (!::isatty(STDIN_FILENO))
        throw Stop{kUsage,
                   "a BIOS administrator password is set and standard input is not a terminal: pass "
                   "--password-stdin and give it on standard input"};
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fprintf(stderr, "%s: ", Output::Plain(prompt).c_str());
    std::fflush(stderr);
    try {
        ReadLine(password);
    } catch (...) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        Wipe(password);
        std::fputc('\n', stderr);
        throw;
    }
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    return password;
}

}  // namespace nvxcli
