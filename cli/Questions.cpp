/*
 * Asks the user on the terminal: prompts go to stderr, answers are read from stdin one byte at a
 * time, and a cancel signal while waiting becomes a cancelled Stop. Confirm and YesNoCancel are
 * answered by a flag when one is given; without it they need stdin to be a terminal, else they
 * stop with kUsage. TerminalQuestions answers the flows' questions this way, with --offline,
 * --no-restart and --yes deciding some without a prompt.
 */
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "nvxcli/Cancel.h"
#include "nvxcli/ExitCodes.h"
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
        // One byte per read, so nothing past the line end is taken from stdin.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (CancelRequested())
                throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
            // A signal other than a cancel only retries the read.
            continue;
        }
        // At end of input or on an error, a last line without '\n' still counts as read; an empty
        // one returns false.
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            break;
        line += c;
    }
    // Drops the '\r' of a CRLF line end.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void Wipe(std::string& secret) {
    // Overwrites the characters before clearing, so the buffer no longer holds the secret.
    secret.assign(secret.size(), '\0');
    secret.clear();
}

}  // namespace

void RequireAnswers(const Arguments& args, const char* flag) {
    // The flag answers the question, so a terminal is needed only without it.
    if (!args.Has(flag) && !::isatty(STDIN_FILENO))
        throw Stop{kUsage,
                   "this needs an answer and standard input is not a terminal: pass " + std::string(flag)};
}

// The answer typed after `question` and `choices`; empty at the end of the input.
std::string Ask(const std::string& question, const char* choices) {
    std::fprintf(stderr, "%s %s ", Output::Plain(question).c_str(), choices);
    std::fflush(stderr);
    std::string answer;
    if (!ReadLine(answer))
        return "";
    // Lowercased, so "Y" and "YES" count as yes.
    for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return answer;
}

bool Confirm(const Arguments& args, const std::string& question, const char* flag) {
    if (args.Has(flag))
        return true;
    RequireAnswers(args, flag);
    const std::string answer = Ask(question, "[y/N]");
    // Anything else, including empty input at end of input, is no.
    return answer == "y" || answer == "yes";
}

std::string ReadPassword(const Arguments& args, const std::string& prompt) {
    std::string password;
    // With --password-stdin one line is read without echo changes; at end of input the password is
    // empty.
    if (args.Has("--password-stdin")) {
        ReadLine(password);
        return password;
    }
    if (!::isatty(STDIN_FILENO))
        throw Stop{kUsage,
                   "a BIOS administrator password is set and standard input is not a terminal: pass "
                   "--password-stdin and give it on standard input"};
    // Echo is turned off for typing; TCSAFLUSH also discards input typed before the prompt.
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

using nvxwin::usecases::flows::Answer;
using nvxwin::usecases::flows::Question;
using nvxwin::usecases::flows::QuestionId;

bool TerminalQuestions::YesNo(const Question& question) {
    if (question.id == QuestionId::CheckTheWeb)
        return !args_.Has("--offline");
    return Confirm(args_, question.title + "\r\n" + question.text);
}

Answer TerminalQuestions::YesNoCancel(const Question& question) {
    // --no-restart answers the restart question before --yes can.
    if (question.id == QuestionId::RestartNow && args_.Has("--no-restart"))
        return Answer::No;
    if (args_.Has("--yes"))
        return Answer::Yes;
    RequireAnswers(args_);
    const std::string answer = Ask(question.title + "\r\n" + question.text, "[y/n/C]");
    if (answer == "y" || answer == "yes")
        return Answer::Yes;
    if (answer == "n" || answer == "no")
        return Answer::No;
    // Any other answer, including an empty line, is Cancel, the capital default of [y/n/C].
    return Answer::Cancel;
}

std::optional<std::string> TerminalQuestions::BIOSPassword(const std::string&) {
    std::string label = Text(nvxwin::txt::kLabelBIOSAdministratorPassword);
    while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
    return ReadPassword(args_, label);
}

void TerminalQuestions::Tell(const std::string& text, const std::string&) {
    out_.Text(Output::Plain(text));
}

}  // namespace nvxcli
