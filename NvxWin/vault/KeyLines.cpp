#include "nvxwin/vault/KeyLines.h"

#include "TextPositions.h"
#include "nvxwin/vault/AnsiText.h"

namespace nvxwin {
namespace {
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kGeneralHead = "[GENERAL]";

// A "[GENERAL]" head in any case; blanks around it do not make it another section.
bool IsGeneralHead(std::string_view line) {
    return UCase(text::TrimSpaces(line)) == kGeneralHead;
}

void AppendNewKeys(std::string& result, const Dictionary& table) {
    for (const auto& entry : table) {
        if (entry->NewKey)
            result.append(entry->KeyName).append("=").append(entry->Buffer).append(kCrLf);
    }
}

bool HasNewKeys(const Dictionary& table) {
    for (const auto& entry : table) {
        if (entry->NewKey)
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    // The text is read as if a CR LF followed it, so the last piece always ends a line.
    size_t start = 0;
    for (size_t cr; (cr = text.find('\r', start)) != std::string_view::npos;) {
        lines.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

std::optional<std::pair<std::string, std::string>> KeyLine(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return std::make_pair(text::TrimSpaces(line.substr(0, equals)),
                          text::TrimSpaces(line.substr(equals + 1)));
}

void LoadKeyLines(std::string_view text, Dictionary& table) {
    for (const auto& line : SplitLines(text)) {
        if (const auto pair = KeyLine(line))
            table.Add(pair->first, pair->second);
    }
}

std::string RewriteKeyLines(std::string_view text, const Dictionary& table) {
    const auto lines = SplitLines(text);
    std::string result;
    result.reserve(text.size() + 256);
    bool placedNewKeys = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const bool last = i + 1 == lines.size();
        if (IsGeneralHead(line)) {
            // The head gets a line end of its own when it is the last line, so the keys follow it.
            result.append(line).append(kCrLf);
            AppendNewKeys(result, table);
            placedNewKeys = true;
            continue;
        }
        if (!last)
            line += kCrLf;
        if (const auto pair = KeyLine(line); pair && table.Exists(pair->first))
            line = pair->first + "=" + table.Item(pair->first) + std::string(kCrLf);
        result += line;
    }
    // A file without the section (or no file at all) gets it at its end: the keys typed into the
    // options dialog must not be lost.
    if (!placedNewKeys && HasNewKeys(table)) {
        if (!result.empty() && !result.ends_with(kCrLf))
            result += kCrLf;
        result.append(kGeneralHead).append(kCrLf);
        AppendNewKeys(result, table);
    }
    return result;
}

}  // namespace nvxwin
