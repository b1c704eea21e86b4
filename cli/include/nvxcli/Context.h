#pragma once
// What a command gets: its command line, the output, and the machine's models (loaded once the
// administrator rule and the utility partition have been checked).
#include <string>

#include "nvxcli/Arguments.h"
#include "nvxcli/ExitCodes.h"
#include "nvxcli/Output.h"
#include "nvxwin/texts/TextIds.h"
#include "nvxwin/vault/INVXVAULTInfo.h"

namespace nvxcli {

struct Context {
    const Arguments& args;
    std::vector<std::string> operands;  // the words after the command's own
    Output& out;
    nvxwin::INVXVAULTInfo& info;
    std::string startFolder;  // where nvx was started: relative paths of the user start there
};

// A yes-or-no question. With --yes the answer is yes; without a terminal on standard input it
// cannot be asked: Stop{kUsage} naming `flag`. "No" (or the end of the input) gives false; a
// signal while waiting gives Stop{kCancelled}.
bool Confirm(const Context& context, const std::string& question, const char* flag = "--yes");

// A command that will ask calls this before it does anything: without --yes and without a
// terminal on standard input it stops at once (Stop{kUsage} naming `flag`), before a download or
// a send has happened for nothing.
void RequireAnswers(const Context& context, const char* flag = "--yes");

// The BIOS administrator password: one line of standard input with --password-stdin, or typed at
// the terminal without echo. Without either: Stop{kUsage} naming --password-stdin. Never from an
// argument, never shown or logged.
std::string ReadPassword(const Context& context, const std::string& prompt);

// A signal that came while no action was asking (a model loading, a question answered): the
// command stops before its next write instead of going on as if nothing happened.
void StopIfCancelled();

// A Vault value (Latin-1) for the terminal (UTF-8).
std::string Shown(const std::string& vaultText);

// The program's text `number` (nvxwin::txt::k...) in the user's language, with LF line ends.
std::string Text(long number);

}  // namespace nvxcli
