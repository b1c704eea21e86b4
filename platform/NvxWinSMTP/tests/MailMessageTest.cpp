/*
 * Checks the composer from outside: line-end normalisation, header lines, the choice of 7bit or
 * quoted-printable, and encoded-word subjects. BodyOf and DecodeQuotedPrintable undo the
 * composition, so every encoded body is compared byte for byte with its input.
 */
#include "nvx/smtp/MailMessage.h"

#include <gtest/gtest.h>

using namespace nvx::smtp;

namespace {
std::string BodyOf(const std::string& message) {
    // Headers end at the first empty line; the 4 skips its CR LF CR LF.
    return message.substr(message.find("\r\n\r\n") + 4);
}

std::string DecodeQuotedPrintable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            // An = before CR LF is a soft break the encoder added; both bytes decode to nothing.
            i += 2;
        } else {
            // Otherwise two hex digits follow: =E9 becomes the byte 0xE9.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}
}  // namespace

TEST(MailMessage, LineEndsBecomeCrLf) {
    // A lone CR or LF becomes CR LF while CR LF stays, so CR CR LF becomes two line ends.
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb", "a\r\nb"},       {"a\nb", "a\r\nb"},   {"a\rb", "a\r\nb"},
        {"a\r\r\nb", "a\r\n\r\nb"}, {"\n\r", "\r\n\r\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeLineEnds(in), out) << in;
}

TEST(MailMessage, HeadersAndBodyEncodings) {
    const std::string ascii = "Symptom:\r\n.starts with a dot\r\n";
    const auto message = ComposeMessage("owner@example.org", "support@example.com",
                                        "Nvx SupportTicket PC ID=024841 SN=MN7Q4K2219", ascii, 0, "1.2@host");
    EXPECT_NE(message.find("From: owner@example.org\r\n"), std::string::npos);
    EXPECT_NE(message.find("To: support@example.com\r\n"), std::string::npos);
    EXPECT_NE(message.find("Subject: Nvx SupportTicket PC ID=024841 SN=MN7Q4K2219\r\n"), std::string::npos);
    EXPECT_NE(message.find("Message-ID: <1.2@host>\r\n"), std::string::npos);
    EXPECT_NE(message.find("Date: "), std::string::npos);
    EXPECT_NE(message.find("Content-Type: text/plain; charset=ISO-8859-1\r\n"), std::string::npos);
    EXPECT_NE(message.find("Content-Transfer-Encoding: 7bit\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(message), ascii);

    // Bytes above 127 never go out raw: a relay without 8BITMIME could mangle them.
    const std::string latin1 = ascii + "\xe9t\xe9\r\n";
    const auto eightBit = ComposeMessage("a@b.c", "d@e.f", "s", latin1, 0, "id");
    EXPECT_NE(eightBit.find("Content-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
    // Every byte of the message, headers included, must stay below 128.
    for (char c : eightBit) EXPECT_LT(static_cast<unsigned char>(c), 128u);
    EXPECT_EQ(DecodeQuotedPrintable(BodyOf(eightBit)), latin1);
}

TEST(MailMessage, LongLinesGoQuotedPrintableAndDecodeBack) {
    // The 1500 x break the 998-byte limit, and the literal = must be escaped or the decoder would
    // read =CR LF as a soft break; the dot line and 0xFF add further cases.
    const std::string body = std::string(1500, 'x') + "=\r\n.dot \xff \r\n";
    const auto message = ComposeMessage("a@b.c", "d@e.f", "s", body, 0, "id");
    ASSERT_NE(message.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
    const auto encoded = BodyOf(message);
    size_t start = 0;
    for (size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2) {
        EXPECT_LE(end - start, 76u);
        EXPECT_NE(encoded[start], '.');
    }
    EXPECT_EQ(DecodeQuotedPrintable(encoded), body);
}

TEST(MailMessage, HeaderSafetyAndEncodedSubject) {
    EXPECT_TRUE(IsSafeHeaderText("plain subject"));
    EXPECT_FALSE(IsSafeHeaderText("a\r\nBcc: x@y"));
    EXPECT_FALSE(IsSafeHeaderText("a\nb"));
    EXPECT_FALSE(IsSafeHeaderText(std::string("a\0b", 3)));
    // A firmware string in ISO-8859-1 goes out as UTF-8: "SN=été x".
    const auto latin1 = ComposeMessage("a@b.c", "d@e.f", "SN=\xe9t\xe9 x", "", 0, "id");
    EXPECT_NE(latin1.find("Subject: =?UTF-8?B?U049w6l0w6kgeA==?=\r\n"), std::string::npos);

    // A long subject becomes several encoded words of at most 75 characters, folded.
    std::string japanese = "Nvx SupportTicket PC ID=";
    // Twelve copies of a multi-byte UTF-8 run make the subject too long for one encoded word.
    for (int i = 0; i < 12; ++i)
        japanese += "\xe5\x88\xa9\xe7\x94\xa8\xe3\x81\xa7\xe3\x81\x8d\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93";
    const auto message = ComposeMessage("a@b.c", "d@e.f", japanese, "", 0, "id");
    const auto begin = message.find("Subject: ") + 9;
    // The header runs to the CR LF before Date, so its folded continuation lines are included.
    const auto header = message.substr(begin, message.find("\r\nDate: ") - begin);
    int words = 0;
    for (size_t at = 0; (at = header.find("=?UTF-8?B?", at)) != std::string::npos; ++words) {
        // Each word ends at the first ?= after its 10-character prefix; its length counts from =?
        // to ?= inclusive.
        const auto end = header.find("?=", at + 10) + 2;
        EXPECT_LE(end - at, 75u);
        at = end;
    }
    EXPECT_GT(words, 1);
    EXPECT_EQ(header.find("\r\n "), header.find("?=") + 2);  // folded after the first word
}
