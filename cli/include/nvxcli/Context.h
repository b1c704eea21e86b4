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

}  // namespace nvxcli
