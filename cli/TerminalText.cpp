/*
 * Converts Vault values and the program's table texts into UTF-8 with LF line ends for the
 * terminal.
 */
#include "nvxcli/TerminalText.h"

#include "nvxcli/Output.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/AnsiText.h"

namespace nvxcli {

std::string Shown(const std::string& vaultText) {
    return nvxwin::FromLatin1(vaultText);
}

std::string Text(long number) {
    return Output::Plain(nvxwin::LoadText(number));
}

}  // namespace nvxcli
