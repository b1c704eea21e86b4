/*
 * Encodes and decodes one-line text messages. Each is a verb of ASCII letters followed by
 * arguments separated by single spaces, with '%', space and control bytes written as %XX.
 * LineReader collects incoming bytes and hands out whole lines. DecodeLine turns each line into a
 * Message, and EncodeLine builds the outgoing form.
 */
#include "nvx/synapse/Protocol.h"
#include "nvx/system/Hex.h"

namespace nvx::synapse {
namespace {

bool NeedsEscape(unsigned char c) {
    return c == '%' || c == ' ' || c < 0x20 || c == 0x7F;
}

bool IsVerb(std::string_view word) {
    // A verb is 1 to 32 letters, in either case.
    if (word.empty() || word.size() > 32)
        return false;
    for (char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

}  // namespace

const std::string& Message::Arg(std::size_t index) const {
    static const std::string empty;
    // An index out of range gives a reference to a static empty string, so callers may read a
    // missing argument.
    return index < args.size() ? args[index] : empty;
}

std::string EscapeArgument(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // For example, "a b%" becomes "a%20b%25".
        if (NeedsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> UnescapeArgument(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // A '%' needs two more characters, so "%4" at the end is refused.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = nvx::sys::HexDigitValue(text[i + 1]), low = nvx::sys::HexDigitValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (NeedsEscape(c)) {
            return std::nullopt;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EncodeLine(const Message& message) {
    std::string line = message.verb;
    // An empty argument still adds its space, so verb "V" with one empty argument gives "V \n",
    // which decodes back to one empty argument.
    for (const auto& arg : message.args) {
        line += ' ';
        line += EscapeArgument(arg);
    }
    line += '\n';
    return line;
}

std::optional<Message> DecodeLine(std::string_view line) {
    // One '\r' before the '\n' is allowed and dropped.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() > kMaxLineLength)
        return std::nullopt;
    Message message;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        // Two spaces in a row give an empty argument.
        const std::size_t space = line.find(' ', start);
        const std::string_view word =
            line.substr(start, space == std::string_view::npos ? line.npos : space - start);
        if (first) {
            if (!IsVerb(word))
                return std::nullopt;
            message.verb = std::string(word);
            first = false;
        } else {
            auto arg = UnescapeArgument(word);
            if (!arg)
                return std::nullopt;
            message.args.push_back(std::move(*arg));
        }
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return message;
}

void LineReader::Feed(std::string_view bytes) {
    for (char c : bytes) {
        if (skipping_) {
            if (c == '\n') {
                buffer_ += c;  // ends the cut-off line, which still gets its answer
                skipping_ = false;
            }
            continue;
        }
        buffer_ += c;
        // lineLength_ counts the bytes since the last '\n'.
        lineLength_ = c == '\n' ? 0 : lineLength_ + 1;
        // The kept part of the line is kMaxLineLength + 1 bytes long. overflowed_ records that a
        // cut happened.
        if (lineLength_ > kMaxLineLength + 1) {
            // Keep the runaway line cut off just past the limit, so that it stays one invalid
            // line in its place among the others; drop the rest of it up to its end.
            buffer_.pop_back();
            lineLength_ = 0;
            overflowed_ = true;
            skipping_ = true;
        }
    }
}

std::optional<std::string> LineReader::NextLine() {
    // The '\n' is removed here, and any '\r' is left for DecodeLine. A partial last line waits for
    // more bytes.
    const auto end = buffer_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

}  // namespace nvx::synapse
