#pragma once
// The questions a command asks at the terminal: yes or no, and the BIOS administrator password.
#include <string>

#include "nvxcli/Context.h"

namespace nvxcli {

// A yes-or-no question. With --yes the answer is yes; without a terminal on standard input it
// cannot be asked: Stop{kUsage} naming `flag`. "No" (or the end of the input) gives false; a
// signal while waiting gives Stop{kCancelled}.
bool Confirm(const Context& context, const std::string& question, const char* flag = "--yes");

// A command that will ask calls this before it does anything: without --yes and without a
// terminal on standard input it stops at once (Stop{kUsage} naming `flag`), before a download or
// a send has happened for nothing.
void RequireAnswers(const Context& context, const char* flag = "--yes");

// The same for a command that runs on a Backend.
bool Confirm(const Arguments& args, const std::string& question, const char* flag = "--yes");
void RequireAnswers(const Arguments& args, const char* flag = "--yes");

// The BIOS administrator password: one line of standard input with --password-stdin, or typed at
// the terminal without echo. Without either: Stop{kUsage} naming --password-stdin. Never from an
// argument, never shown or logged.
std::string ReadPassword(const Context& context, const std::string& prompt);

}  // namespace nvxcli
