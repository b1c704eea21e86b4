/*
 * Turns a key tree into registry-export text and back: a header line, then for each key a
 * bracketed line with its full backslash path, followed by its values as name=data. FormatKey
 * walks the tree depth first and picks a quoted, dword or hex form for each value. Parser reads
 * line by line, keeping the key the last key line named and creating keys as their lines appear.
 * Any error drops the whole tree and returns the line number and the reason instead.
 */
#include "nvx/registry/RegText.h"

#include <cstdio>
#include <optional>
#include <vector>
#include "nvx/system/Hex.h"

namespace nvx::registry {
namespace {

// A tab counts as text; NextLine allows a carriage return only at a line's end.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

// Dropping '\r' lets files with CRLF line breaks parse.
std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// 1 to 8 hex digits.
std::optional<DWORD> ParseHexNumber(std::string_view digits) {
    // More than eight digits cannot fit a DWORD and are refused before ParseHex sees them.
    if (digits.size() > 8)
        return std::nullopt;
    return nvx::sys::ParseHex<DWORD>(digits);
}

// "01,ff,0a" with optional blanks around the bytes; empty text is no bytes.
std::optional<std::string> ParseHexBytes(std::string_view list) {
    std::string bytes;
    list = TrimLeft(TrimRight(list));
    if (list.empty())
        return bytes;
    while (true) {
        const auto comma = list.find(',');
        const auto item = TrimLeft(TrimRight(list.substr(0, comma)));
        const auto byte = item.size() == 2 ? nvx::sys::ParseHexBytes(item) : std::nullopt;
        if (!byte)
            return std::nullopt;
        bytes += *byte;
        if (comma == std::string_view::npos)
            return bytes;
        list.remove_prefix(comma + 1);
    }
}

// A quoted string at the start of `text` (which begins with the quote); on success `text` is
// left after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view& text) {
    std::string result;
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') {
            if (++i == text.size() || (text[i] != '\\' && text[i] != '"'))
                return std::nullopt;
        }
        result.push_back(text[i]);
    }
    if (i == text.size())
        return std::nullopt;
    text.remove_prefix(i + 1);
    return result;
}

std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// Lower-case pairs joined by commas with no blanks; the buffer holds a comma, two digits and the
// terminator.
std::string HexList(std::string_view bytes) {
    std::string text;
    char item[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, "%s%02x", i ? "," : "", static_cast<unsigned char>(bytes[i]));
        text += item;
    }
    return text;
}

// A REG_SZ is written as a quoted string only when reading the string back gives the same bytes.
bool IsPlainString(std::string_view data) {
    if (data.empty() || data.back() != '\0')
        return false;
    data.remove_suffix(1);
    for (char c : data)
        if (c == '\0' || IsControl(c))
            return false;
    return true;
}

std::string FormatData(const Value& value) {
    if (value.type == REG_SZ && IsPlainString(value.data))
        return Quote(std::string_view(value.data).substr(0, value.data.size() - 1));
    // The four bytes are little-endian: 78 56 34 12 prints as dword:12345678; any other length
    // falls to a hex form.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD number = 0;
        for (int i = 3; i >= 0; --i) number = number * 256 + static_cast<unsigned char>(value.data[i]);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return text;
    }
    // Plain "hex:" is the form the parser reads back as REG_BINARY; every other type is written
    // with its number.
    if (value.type == REG_BINARY)
        return "hex:" + HexList(value.data);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    return prefix + HexList(value.data);
}

// The root gets a key line only when it has values, but every sub-key gets one even when empty, so
// empty keys survive a round trip; each path is the parent's joined with a backslash, starting
// from the root name given.
void FormatKey(const Key& key, const std::string& path, bool isRoot, std::string& out) {
    if (!isRoot || !key.Values().empty()) {
        out += "[" + path + "]\n";
        for (const auto& value : key.Values())
            out +=
                (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" + FormatData(value) + "\n";
        out += "\n";
    }
    for (const Key* sub : key.SubKeys()) FormatKey(*sub, path + "\\" + sub->Name(), false, out);
}

// Holds a view of the unread text, the line count for error messages and the key that values go
// into; error_, set by NextLine, ends all reading.
class Parser {
public:
    Parser(std::string_view text, std::string_view rootName) : rest_(text), rootName_(rootName) {}

    ParsedHive Run() {
        ParsedHive result;
        result.root = std::make_unique<Key>(std::string(rootName_));
        root_ = current_ = result.root.get();
        // A UTF-8 byte order mark is skipped; text that is empty after it is an empty hive and
        // needs no header.
        if (rest_.substr(0, 3) == "\xEF\xBB\xBF")
            rest_.remove_prefix(3);
        if (!rest_.empty()) {
            std::string_view header;
            if (!NextLine(header) || TrimRight(header) != kRegHeader)
                return Fail(result, !error_.empty()
                                        ? error_
                                        : "it does not begin with \"" + std::string(kRegHeader) + "\"");
        }
        std::string_view line;
        while (NextLine(line)) {
            line = TrimRight(line);
            if (line.empty() || line.front() == ';')
                continue;
            std::string error = line.front() == '[' ? KeyLine(line) : ValueLine(line);
            if (!error.empty())
                return Fail(result, error);
        }
        // NextLine returns false both at the end of the text and on binary data; error_ tells the
        // two apart.
        if (!error_.empty())
            return Fail(result, error_);
        return result;
    }

private:
    ParsedHive Fail(ParsedHive& result, std::string error) {
        result.root.reset();
        result.errorLine = line_;
        result.error = std::move(error);
        return std::move(result);
    }

    // The next physical line, without its line break. Control characters other than tabs and
    // line breaks mean the file is not text.
    bool NextLine(std::string_view& line) {
        if (rest_.empty() || !error_.empty())
            return false;
        const auto newline = rest_.find('\n');
        line = rest_.substr(0, newline);
        rest_.remove_prefix(newline == std::string_view::npos ? rest_.size() : newline + 1);
        // The line is counted before it is checked, so an error names the line that holds the bad
        // byte.
        ++line_;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // A carriage return is allowed only as the last byte, where a CRLF break leaves it.
            if (IsControl(line[i]) && !(line[i] == '\r' && i + 1 == line.size())) {
                error_ =
                    "it holds binary data (byte " + std::to_string(static_cast<unsigned char>(line[i])) + ")";
                return false;
            }
        }
        return true;
    }

    // The first name must be the root name in any ASCII case; each later one goes through
    // AddSubKey, so a key line re-enters an existing key or creates it with any missing parents,
    // and a later line for the same path adds to that key.
    std::string KeyLine(std::string_view line) {
        if (line.back() != ']')
            return "a key line does not end with \"]\"";
        line = line.substr(1, line.size() - 2);
        if (!line.empty() && line.front() == '-')
            return "it deletes a key, which an import file does, not a hive";
        auto slash = line.find('\\');
        if (FoldName(line.substr(0, slash)) != FoldName(rootName_))
            return "a key lies outside " + std::string(rootName_);
        current_ = root_;
        keySeen_ = true;
        std::size_t depth = 0;
        while (slash != std::string_view::npos) {
            line.remove_prefix(slash + 1);
            slash = line.find('\\');
            const auto name = line.substr(0, slash);
            if (!IsStorableKeyName(name))
                return "a key name is empty or invalid";
            if (++depth > kMaxKeyDepth)
                return "a key lies deeper than " + std::to_string(kMaxKeyDepth) + " levels";
            current_ = &current_->AddSubKey(name);
        }
        return {};
    }

    std::string ValueLine(std::string_view line) {
        std::string name;
        // @ is the key's default value, stored under an empty name.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (line.front() == '"') {
            auto quoted = ParseQuoted(line);
            if (!quoted)
                return "a value name is not a well-formed quoted string";
            name = std::move(*quoted);
        } else {
            return "a line is neither a key nor a value";
        }
        line = TrimLeft(line);
        if (line.empty() || line.front() != '=')
            return "a value name is not followed by \"=\"";
        line = TrimLeft(line.substr(1));

        DWORD type = REG_SZ;
        std::string data;
        if (!line.empty() && line.front() == '"') {
            auto quoted = ParseQuoted(line);
            if (!quoted || !TrimLeft(line).empty())
                return "a string value is not well-formed";
            data = std::move(*quoted);
            // The terminating NUL is added so that IsPlainString prints the value back as a
            // string.
            data.push_back('\0');
        } else if (line.substr(0, 6) == "dword:") {
            const auto number = ParseHexNumber(line.substr(6));
            if (!number)
                return "a dword value is not 1 to 8 hex digits";
            type = REG_DWORD;
            // Little-endian: dword:1 stores 01 00 00 00.
            for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((*number >> (8 * i)) & 0xff));
        } else if (line.substr(0, 3) == "hex") {
            line.remove_prefix(3);
            type = REG_BINARY;
            if (!line.empty() && line.front() == '(') {
                const auto close = line.find(')');
                const auto number =
                    ParseHexNumber(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
                if (!number)
                    return "a hex(type) value has no valid type";
                type = *number;
                line.remove_prefix(close + 1);
            }
            if (line.empty() || line.front() != ':')
                return "a hex value has no \":\"";
            std::string list(line.substr(1));
            // A trailing backslash continues the list on the next line. (A list of blanks trims to
            // nothing: it has no last character to look at.)
            while (true) {
                // For example "hex:01,02,\" followed by a line "  03" becomes "01,02,03", and each
                // continued line counts toward line_.
                const auto trimmed = TrimRight(list);
                if (trimmed.empty() || trimmed.back() != '\\')
                    break;
                list = std::string(trimmed);
                list.pop_back();
                std::string_view next;
                if (!NextLine(next))
                    return error_.empty() ? "a hex value ends in a continuation" : error_;
                list += TrimLeft(TrimRight(next));
            }
            auto bytes = ParseHexBytes(list);
            if (!bytes)
                return "a hex value holds something other than comma-separated bytes";
            data = std::move(*bytes);
        } else {
            return "a value has no recognised data";
        }
        if (!IsStorableValueName(name))
            return "a value name is too long";
        if (!keySeen_)
            return "a value comes before any key";
        // A name repeated under one key replaces its earlier data and keeps the first spelling.
        current_->SetValue(name, type, std::move(data));
        return {};
    }

    std::string_view rest_;
    std::string_view rootName_;
    std::size_t line_ = 0;
    std::string error_;
    Key* root_ = nullptr;
    Key* current_ = nullptr;
    bool keySeen_ = false;  // values before the first key line belong to no key
};

}  // namespace

ParsedHive ParseRegText(std::string_view text, std::string_view rootName) {
    return Parser(text, rootName).Run();
}

std::string FormatRegText(const Key& root, std::string_view rootName) {
    std::string out = std::string(kRegHeader) + "\n\n";
    FormatKey(root, std::string(rootName), true, out);
    return out;
}

}  // namespace nvx::registry
