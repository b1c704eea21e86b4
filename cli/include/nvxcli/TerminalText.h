#pragma once
// Text for the terminal: Vault values and the program's texts as UTF-8 with LF line ends.
#include <string>

#include "nvxwin/texts/TextIds.h"

namespace nvxcli {

// A Vault value (Latin-1) for the terminal (UTF-8).
std::string Shown(const std::string& vaultText);

// The program's text `number` (nvxwin::txt::k...) in the user's language, with LF line ends.
std::string Text(long number);

}  // namespace nvxcli
