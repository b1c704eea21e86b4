/*
 * Edits INI text while keeping every untouched line exactly as it was, line ends included.
 * SplitLines cuts the text into bodies and line ends. KeyOf and SectionOf read a line's key or
 * section head. The public edits rebuild the text line by line from those pieces. Keys and
 * sections match case-insensitively after trimming, a replaced line keeps its key as written, and
 * added lines take the text's own line end.
 */
#include "nvx/synapse/IniEdit.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace nvx::synapse {
namespace {

// Views into the caller's text, so that text must outlive the vector SplitLines returns.
struct Line {
    std::string_view body;
    std::string_view end;  // "\r\n", "\n", "\r" or empty for an unterminated last line
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        // A "\r\n" pair is one end, while a lone '\r' or '\n' is an end of its own. For example,
        // "a\r\nb\rc" gives ("a","\r\n"), ("b","\r") and ("c","").
        const std::size_t endLength = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        lines.push_back({text.substr(start, i - start), text.substr(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    // Empty text gives no lines, and text ending in a line end adds no empty last line.
    if (start < text.size())
        lines.push_back({text.substr(start), {}});
    return lines;
}

std::string_view LineEndOf(std::string_view text) {
    for (const auto& line : SplitLines(text))
        if (!line.end.empty())
            return line.end;
    // Text with no line end at all, empty text included, gets "\r\n".
    return "\r\n";
}

// Strips spaces and tabs only, never line ends.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The section name of a head line "[name]".
std::optional<std::string_view> SectionOf(std::string_view body) {
    body = Trim(body);
    if (body.empty() || body.front() != '[')
        return std::nullopt;
    const auto close = body.find(']');
    // The name runs to the first ']'. A head without one takes the rest of the line, so "[ Main"
    // gives "Main".
    return Trim(body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// The key as written on a key line.
std::optional<std::string_view> KeyOf(std::string_view body) {
    const std::string_view trimmed = Trim(body);
    // Comments starting with ';', heads and lines without '=' are not key lines. The key is what
    // stands before the first '='.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
        return std::nullopt;
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(trimmed.substr(0, eq));
}

void AppendLine(std::string& out, std::string_view body, std::string_view end) {
    out += body;
    out += end;
}

// Makes sure the text ends with a line end before something is appended.
void EndLastLine(std::string& out, std::string_view end) {
    // Text already ending in '\r' or '\n' gets nothing, and neither does empty text.
    if (!out.empty() && out.back() != '\n' && out.back() != '\r')
        out += end;
}

}  // namespace

namespace {

std::string SetKeyLines(const std::string& text, const std::string& key, const std::string& value,
                        bool& found) {
    std::string out;
    found = false;
    for (const auto& line : SplitLines(text)) {
        const auto lineKey = KeyOf(line.body);
        // Every matching key in every section is replaced, and found tells whether any was.
        if (lineKey && EqualNoCase(*lineKey, Trim(key))) {
            AppendLine(out, std::string(*lineKey) + "=" + value, line.end);
            found = true;
        } else {
            AppendLine(out, line.body, line.end);
        }
    }
    return out;
}

}  // namespace

std::string SetExistingKey(const std::string& text, const std::string& key, const std::string& value) {
    bool found = false;
    return SetKeyLines(text, key, value, found);
}

std::string SetKeyInAnySection(const std::string& text, const std::string& key, const std::string& value,
                               const std::string& emptySection) {
    bool found = false;
    std::string out = SetKeyLines(text, key, value, found);
    if (!found) {
        const std::string_view end = LineEndOf(text);
        EndLastLine(out, end);
        // Only text that is empty or holds nothing but spaces and tabs gets the section head.
        // Otherwise the key lands at the end, inside whatever section comes last.
        if (Trim(text).empty())
            AppendLine(out, "[" + emptySection + "]", end);
        AppendLine(out, std::string(Trim(key)) + "=" + value, end);
    }
    return out;
}

std::string SetKeyInSection(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value) {
    const std::string_view end = LineEndOf(text);
    const std::vector<Line> lines = SplitLines(text);
    std::size_t head = 0;
    // Stops at the first head with this name, so later heads of the same name are left alone.
    while (head < lines.size() &&
           !(SectionOf(lines[head].body) && EqualNoCase(*SectionOf(lines[head].body), Trim(section))))
        ++head;
    if (head == lines.size()) {
        std::string out = text;
        EndLastLine(out, end);
        AppendLine(out, "[" + std::string(Trim(section)) + "]", end);
        AppendLine(out, std::string(Trim(key)) + "=" + value, end);
        return out;
    }
    std::size_t sectionEnd = head + 1;
    bool hasKey = false;
    // The section runs up to the next head or the end of the text.
    for (; sectionEnd < lines.size() && !SectionOf(lines[sectionEnd].body); ++sectionEnd) {
        const auto lineKey = KeyOf(lines[sectionEnd].body);
        hasKey = hasKey || (lineKey && EqualNoCase(*lineKey, Trim(key)));
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto lineKey = KeyOf(lines[i].body);
        if (i > head && i < sectionEnd && lineKey && EqualNoCase(*lineKey, Trim(key))) {
            AppendLine(out, std::string(*lineKey) + "=" + value, lines[i].end);
            continue;
        }
        // For example, "[Description]\r\nName=x" set to Version=1.2 gives
        // "[Description]\r\nVersion=1.2\r\nName=x". The new key goes right after the head, and the
        // head borrows the text's line end if it had none.
        if (i == head && !hasKey) {
            AppendLine(out, lines[i].body, lines[i].end.empty() ? end : lines[i].end);
            AppendLine(out, std::string(Trim(key)) + "=" + value, end);
            continue;
        }
        AppendLine(out, lines[i].body, lines[i].end);
    }
    return out;
}

}  // namespace nvx::synapse
