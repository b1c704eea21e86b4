#pragma once
// The questions a command asks at the terminal: yes or no, yes/no/cancel, and the BIOS
// administrator password; and the flows' questions answered that way.
#include <string>

#include "nvxcli/Arguments.h"
#include "nvxcli/Output.h"
#include "nvxwin/usecases/flows/Questions.h"

namespace nvxcli {

// A yes-or-no question. With --yes the answer is yes; without a terminal on standard input it
// cannot be asked: Stop{kUsage} naming `flag`. "No" (or the end of the input) gives false; a
// signal while waiting gives Stop{kCancelled}.
bool Confirm(const Arguments& args, const std::string& question, const char* flag = "--yes");

// A command that will ask calls this before it does anything: without --yes and without a
// terminal on standard input it stops at once (Stop{kUsage} naming `flag`), before a download or
// a send has happened for nothing.
void RequireAnswers(const Arguments& args, const char* flag = "--yes");

// The BIOS administrator password: one line of standard input with --password-stdin, or typed at
// the terminal without echo. Without either: Stop{kUsage} naming --password-stdin. Never from an
// argument, never shown or logged.
std::string ReadPassword(const Arguments& args, const std::string& prompt);

// The flows' questions: --yes answers yes, --offline says no to the web check, --no-restart says
// "not now" to the restart; the rest is asked at the terminal. The BIOS password as ReadPassword.
class TerminalQuestions : public nvxwin::usecases::flows::Questions {
public:
    TerminalQuestions(const Arguments& args, Output& out) : args_(args), out_(out) {}
    bool YesNo(const nvxwin::usecases::flows::Question& question) override;
    nvxwin::usecases::flows::Answer YesNoCancel(const nvxwin::usecases::flows::Question& question) override;
    std::optional<std::string> BIOSPassword(const std::string& title) override;
    void Tell(const std::string& text, const std::string& title) override;

private:
    const Arguments& args_;
    Output& out_;
};

}  // namespace nvxcli
