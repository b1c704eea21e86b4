/*
 * Upper-cases single-byte ANSI text and compares two such texts without regard to case. Both go
 * through the same byte mapping, so two texts that SameTextIgnoringCase calls equal have the same
 * UCase, and a key stored upper-cased matches any spelling of it.
 */
#include "nvxwin/vault/AnsiText.h"

#include <algorithm>

namespace nvxwin {
namespace {

unsigned char UpperByte(unsigned char c) {
    // ASCII and the high lowercase range move down by 0x20, for example 'q' 0x71 to 'Q' 0x51;
    // bytes not listed come back unchanged.
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;  // à..þ, except the division sign
    switch (c) {
        case 0x9A:
            return 0x8A;  // š
        case 0x9C:
            return 0x8C;  // œ
        case 0x9E:
            return 0x8E;  // ž
        case 0xFF:
            return 0x9F;  // ÿ
        default:
            return c;
    }
}

}  // namespace

std::string UCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
    return upper;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    // Lengths must match first, because each byte maps to exactly one byte.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperByte(static_cast<unsigned char>(x)) == UpperByte(static_cast<unsigned char>(y));
           });
}

}  // namespace nvxwin
