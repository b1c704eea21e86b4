#pragma once
// Hexadecimal digits as every parser of the tree reads them (GUIDs, .reg text, the engine's
// protocol, password hashes, the support-info codes, pcident's options): one reading, no sign, no
// blanks, no "0x".
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace nvx::sys {

// The value of one hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
constexpr int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `digits`, all of it, as an unsigned number: nothing when it is empty, holds anything but hex
// digits, or does not fit in T.
template <typename T>
std::optional<T> ParseHex(std::string_view digits) {
    static_assert(std::is_unsigned_v<T>, "hex digits carry no sign");
    T value{};
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
    if (digits.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Pairs of hex digits as bytes ("0aff" -> "\x0a\xff"): nothing for an odd count or a non-digit.
inline std::optional<std::string> ParseHexBytes(std::string_view digits) {
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]), low = HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return bytes;
}

}  // namespace nvx::sys
