#include "nvx/smtp/MailMessage.h"

#include <cstdio>

namespace nvx::smtp {
namespace {

constexpr size_t kMaxLine = 998;

bool HasLongLine(const std::string& text) {
    size_t run = 0;
    for (char c : text) {
        run = (c == '\n' || c == '\r') ? 0 : run + 1;
        if (run > kMaxLine) return true;
    }
    return false;
}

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

std::string EncodeHeaderWord(const std::string& text) {
    bool ascii = true;
    for (char c : text) ascii &= static_cast<unsigned char>(c) < 128;
    if (ascii) return text;
    std::string word = "=?ISO-8859-1?Q?";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            word += '_';
        } else if (c >= 33 && c <= 126 && c != '=' && c != '?' && c != '_') {
            word += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "=%02X", c);
            word += hex;
        }
    }
    return word + "?=";
}

std::string RfcDate(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
    return text;
}

}  // namespace

bool IsSafeHeaderText(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

std::string NormalizeLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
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
    const std::string crlfBody = NormalizeLineEnds(body);
    const bool quoted = HasLongLine(crlfBody);
    std::string message;
    message.reserve(crlfBody.size() + 512);
    message += "From: " + from + "\r\n";
    message += "To: " + to + "\r\n";
    message += "Subject: " + EncodeHeaderWord(subject) + "\r\n";
    message += "Date: " + RfcDate(now) + "\r\n";
    message += "Message-ID: <" + messageId + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=ISO-8859-1\r\n";
    message += std::string("Content-Transfer-Encoding: ") + (quoted ? "quoted-printable" : "8bit") + "\r\n";
    message += "\r\n";
    message += quoted ? QuotedPrintable(crlfBody) : crlfBody;
    return message;
}

}  // namespace nvx::smtp
