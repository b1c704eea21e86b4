/*
 * Formats an identification code for display: it gets an "h" suffix, and with `meridian` also the
 * characters its last two hex pairs stand for, in parentheses.
 */
#include <optional>

#include "nvx/system/Hex.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {
namespace {

bool NotAvailable(const std::string& identification) {
    const auto text = FindText(txt::kMsgNotAvailable);
    return text && identification == *text;
}

// Only an exact two-character pair is parsed; a NUL result counts as no character, so it is never
// put into the text.
std::optional<char> HexCharacter(const std::string& pair) {
    const auto code = pair.size() == 2 ? nvx::sys::ParseHexBytes(pair) : std::nullopt;
    if (!code || (*code)[0] == '\0')
        return std::nullopt;
    return (*code)[0];
}

}  // namespace

std::string IdentificationText(const std::string& identification, bool meridian) {
    // The "not available" text is shown as it is, without a suffix.
    if (NotAvailable(identification))
        return identification;
    if (!meridian)
        return identification + "h";
    // Example: "4142" with meridian gives "4142h (AB)"; a pair that gives no character is left
    // out.
    std::string text = identification + "h (";
    const size_t n = identification.size();
    if (n >= 4)
        if (const auto c = HexCharacter(identification.substr(n - 4, 2)))
            text += *c;
    if (n >= 2)
        if (const auto c = HexCharacter(identification.substr(n - 2, 2)))
            text += *c;
    return text + ")";
}

}  // namespace nvxwin
