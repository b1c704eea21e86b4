/*
 * Builds a complete plain-text mail from its fields for an SMTP upload. ComposeMessage turns every
 * line end of the body into CRLF, then picks quoted-printable when the body holds bytes above 127
 * or a line over 998 characters, and 7bit otherwise. The subject becomes UTF-8 encoded words when
 * it is not ASCII. From, To and the subject are inserted as given, so callers check them with
 * IsSafeHeaderText first.
 */
#include "nvx/smtp/MailMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace nvx::smtp {
namespace {

// SMTP's limit on a line's characters, not counting its CRLF.
constexpr size_t kMaxLine = 998;
// The maximum length of an encoded word in a header.
constexpr size_t kMaxEncodedWord = 75;

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// run counts characters since the last CR or LF, so 999 characters without a break return true.
bool HasLongLine(const std::string& text) {
    size_t run = 0;
    for (char c : text) {
        run = (c == '\n' || c == '\r') ? 0 : run + 1;
        if (run > kMaxLine)
            return true;
    }
    return false;
}

// Expects CRLF line ends. A soft break "=\r\n" comes before any piece that would take a line past
// 75 characters, leaving room for the "=", and a piece is never split, so an escape such as "=0D"
// stays whole.
std::string QuotedPrintable(const std::string& crlfText) {
    std::string out;
    size_t lineLength = 0;
    auto emit = [&](const std::string& piece) {
        if (lineLength + piece.size() > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    };
    for (size_t i = 0; i < crlfText.size(); ++i) {
        const auto c = static_cast<unsigned char>(crlfText[i]);
        if (c == '\r' && i + 1 < crlfText.size() && crlfText[i + 1] == '\n') {
            out += "\r\n";
            lineLength = 0;
            ++i;
            continue;
        }
        // A space or tab right before a line end or the end of the text is escaped as "=20" or
        // "=09", because trailing whitespace may be stripped in transit.
        const bool nextIsLineEnd = i + 1 == crlfText.size() || crlfText[i + 1] == '\r';
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !nextIsLineEnd);
        // A leading "." is encoded too, so no transport ever has to stuff it.
        if (plain && !(c == '.' && lineLength == 0)) {
            emit(std::string(1, static_cast<char>(c)));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "=%02X", c);
            emit(hex);
        }
    }
    return out;
}

// Length of the UTF-8 sequence that starts at `at`, or 0 when none does (a lone byte above 127).
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    // C2–DF start two bytes, E0 and above three, and F0–F4 four; continuation bytes 80–BF and C0,
    // C1 start none.
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                          : lead >= 0xE0                ? 3
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                                                        : 0;
    // A sequence cut off by the end of the text counts as none.
    if (length == 0 || at + length > text.size())
        return 0;
    // Each following byte must have the form 10xxxxxx.
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// A header's text as UTF-8. A subject mixes texts of the program's tables (UTF-8) with firmware
// strings (single bytes, read as ISO-8859-1): what is valid UTF-8 is kept, every other byte
// above 127 is taken as ISO-8859-1.
std::vector<std::string> Utf8Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 128) {
            characters.emplace_back(1, static_cast<char>(c));
            ++i;
        } else if (const size_t length = Utf8SequenceAt(text, i)) {
            characters.push_back(text.substr(i, length));
            i += length;
        } else {
            // Re-encodes an ISO-8859-1 byte as two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9. An 0xE9 at
            // the end of the text gets here because its three-byte sequence would run past the
            // end.
            characters.push_back({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
            ++i;
        }
    }
    return characters;
}

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Packs up to three bytes into 24 bits and emits four digits, with "=" for each missing
        // byte: "M" gives "TQ==".
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// ASCII text as it is; anything else as UTF-8 encoded words of at most 75 characters, cut
// between characters and folded onto lines of their own.
std::string EncodeHeaderText(const std::string& text) {
    if (IsAscii(text))
        return text;
    constexpr std::string_view kOpen = "=?UTF-8?B?", kClose = "?=";
    // (75 - 10 - 2) / 4 * 3 = 45 raw bytes, which encode as 60 digits, for a word of 72
    // characters.
    constexpr size_t kMaxBytes = (kMaxEncodedWord - kOpen.size() - kClose.size()) / 4 * 3;
    std::string out, chunk;
    const auto flush = [&] {
        // Every word after the first is folded onto a new line that begins with a space.
        if (!out.empty())
            out += "\r\n ";
        out.append(kOpen).append(Base64(chunk)).append(kClose);
        chunk.clear();
    };
    for (const auto& character : Utf8Characters(text)) {
        // Whole characters are moved to the next word, so each word decodes to complete UTF-8.
        if (chunk.size() + character.size() > kMaxBytes)
            flush();
        chunk += character;
    }
    if (!chunk.empty())
        flush();
    return out;
}

std::string RfcDate(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // Uses local time with a numeric offset from UTC, such as "+0100".
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
    return text;
}

}  // namespace

bool IsSafeHeaderText(const std::string& text) {
    // The length of 3 keeps the NUL in the searched set; a plain C string would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// A CR, an LF and a CRLF each become one CRLF: "a\rb\n\r\nc" becomes "a", CRLF, "b", CRLF, CRLF,
// "c".
std::string NormalizeLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ComposeMessage(const std::string& from, const std::string& to, const std::string& subject,
                           const std::string& body, std::time_t now, const std::string& messageId) {
    // The body is normalized first, because both the encoding choice and QuotedPrintable expect
    // CRLF line ends.
    const std::string crlfBody = NormalizeLineEnds(body);
    // Bytes above 127 go quoted-printable too: not every relay takes 8-bit mail, and one that
    // does not offer 8BITMIME may mangle it.
    const bool quoted = !IsAscii(crlfBody) || HasLongLine(crlfBody);
    std::string message;
    message.reserve(crlfBody.size() + 512);
    message += "From: " + from + "\r\n";
    message += "To: " + to + "\r\n";
    message += "Subject: " + EncodeHeaderText(subject) + "\r\n";
    message += "Date: " + RfcDate(now) + "\r\n";
    // messageId is given without angle brackets; they are added here.
    message += "Message-ID: <" + messageId + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=ISO-8859-1\r\n";
    message += std::string("Content-Transfer-Encoding: ") + (quoted ? "quoted-printable" : "7bit") + "\r\n";
    message += "\r\n";
    // The 7bit body is the normalized text, copied unchanged.
    message += quoted ? QuotedPrintable(crlfBody) : crlfBody;
    return message;
}

}  // namespace nvx::smtp
