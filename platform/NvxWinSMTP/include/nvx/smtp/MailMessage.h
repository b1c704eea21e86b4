#pragma once
// The bytes of one plain-text mail: headers (From, To, Subject, Date, Message-ID, MIME) and the
// body with its line ends made CR LF, as SMTP requires.
#include <ctime>
#include <string>

namespace nvx::smtp {

// True when `text` may stand in a header: no CR, LF or NUL that could start another header.
bool IsSafeHeaderText(const std::string& text);

// The message for `body` (single-byte text, shown as ISO-8859-1). A body of ASCII lines that fit
// the 998-byte limit goes as 7bit, any other as quoted-printable. A subject with bytes above 127
// goes as UTF-8 encoded words (valid UTF-8 kept, other bytes read as ISO-8859-1). Callers check
// the header texts with IsSafeHeaderText first.
std::string ComposeMessage(const std::string& from, const std::string& to, const std::string& subject,
                           const std::string& body, std::time_t now, const std::string& messageId);

// Every lone CR and lone LF becomes CR LF.
std::string NormalizeLineEnds(const std::string& text);

}  // namespace nvx::smtp
