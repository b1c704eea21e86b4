#include "nvxwin/vault/KeyLines.h"

#include "TextPositions.h"
#include "nvxwin/vault/AnsiText.h"

namespace nvxwin {
namespace {
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kGeneralHead = "[GENERAL]\r\n";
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
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (i + 1 < lines.size())
            line += kCrLf;
        if (UCase(line) == kGeneralHead) {
            result += line;
            for (const auto& entry : table) {
                if (entry->NewKey)
                    result.append(entry->KeyName).append("=").append(entry->Buffer).append(kCrLf);
            }
            continue;
        }
        if (const auto pair = KeyLine(line); pair && table.Exists(pair->first))
            line = pair->first + "=" + table.Item(pair->first) + std::string(kCrLf);
        result += line;
    }
    return result;
}

}  // namespace nvxwin
