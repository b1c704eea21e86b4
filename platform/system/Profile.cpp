/*
 * Reads INI text as the Windows profile calls do: text stops at its first NUL, lines end at CR, LF
 * or CR LF and lose surrounding spaces and tabs, and KeyLineValue matches one key line and strips
 * its value. ProfileStringFromText searches only the first section of the wanted name,
 * ProfileKeyFromText ignores sections, and GetPrivateProfileString loads a file first. Each
 * answer, found or default, passes through Truncate.
 */
#include "nvx/system/Profile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace nvx::sys {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only spaces and tabs count as blanks; an all-blank text gives empty text.
std::string TrimBlanks(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Truncate(std::string value, std::size_t bufferSize) {
    // A zero-size buffer has no room even for a terminator, so the answer is empty; otherwise at
    // most bufferSize - 1 characters stay, so a buffer of 5 keeps "vvvv".
    if (bufferSize == 0)
        return {};
    if (value.size() > bufferSize - 1)
        value.resize(bufferSize - 1);
    return value;
}

// Windows ends a line at CR, LF or CR LF and stops reading at a NUL byte.
std::vector<std::string_view> SplitLines(std::string_view text) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF is one line end, while a lone CR ends a line by itself: a, CR, CR, b gives the
        // lines "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A final line without a line end still counts; text that ends in a line end adds no empty
    // line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The value of a key line, or nothing when the line is not a line of `wantedKey`.
std::optional<std::string> KeyLineValue(const std::string& line, const std::string& wantedKey) {
    // Callers pass trimmed lines, so a ';' after leading blanks still marks a comment.
    if (line.empty() || line[0] == ';')
        return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    if (!EqualNoCase(TrimBlanks(std::string_view(line).substr(0, eq)), wantedKey))
        return std::nullopt;
    std::string value = TrimBlanks(std::string_view(line).substr(eq + 1));
    // One pair of like quotes, double or single, is dropped: 'a b' gives a b, while a value
    // opening with " and closing with ' keeps both.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string Fallback(const std::string& defaultValue, std::size_t bufferSize) {
    std::string fallback = defaultValue;
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    return Truncate(std::move(fallback), bufferSize);
}

}  // namespace

std::string ProfileStringFromText(const std::string& text, const std::string& section, const std::string& key,
                                  const std::string& defaultValue, std::size_t bufferSize) {
    const std::string wantedSection = TrimBlanks(section);
    const std::string wantedKey = TrimBlanks(key);
    bool inSection = false;
    for (std::string_view raw : SplitLines(text)) {
        const std::string line = TrimBlanks(raw);
        // Any bracket line ends the matched section; a header with no ']' takes the rest of the
        // line as its name.
        if (!line.empty() && line[0] == '[') {
            const auto close = line.find(']');
            const std::string name = TrimBlanks(
                std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1));
            if (inSection)
                break;  // the first matching section is the only one searched
            inSection = EqualNoCase(name, wantedSection);
            continue;
        }
        if (!inSection)
            continue;
        // A key line with an empty value still wins over the default.
        if (auto value = KeyLineValue(line, wantedKey))
            return Truncate(std::move(*value), bufferSize);
    }
    return Fallback(defaultValue, bufferSize);
}

std::string ProfileKeyFromText(const std::string& text, const std::string& key,
                               const std::string& defaultValue, std::size_t bufferSize) {
    const std::string wantedKey = TrimBlanks(key);
    for (std::string_view raw : SplitLines(text)) {
        const std::string line = TrimBlanks(raw);
        if (!line.empty() && line[0] == '[')
            continue;
        if (auto value = KeyLineValue(line, wantedKey))
            return Truncate(std::move(*value), bufferSize);
    }
    return Fallback(defaultValue, bufferSize);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName,
                                    std::size_t bufferSize) {
    // Binary mode keeps CR bytes for SplitLines; a missing or unreadable file leaves the text
    // empty, so the default answers.
    std::ifstream in(fileName, std::ios::binary);
    std::string text;
    if (in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ProfileStringFromText(text, section, key, defaultValue, bufferSize);
}

}  // namespace nvx::sys
