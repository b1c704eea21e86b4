/*
 * Derives a content version as the SHA-256 of the bytes, written as 64 lowercase hex digits.
 * RequireVersion throws a Changed refusal, with a text from the text table, when the caller's
 * expected version differs.
 */
#include "ContentVersion.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/Backend.h"

namespace nvxwin::usecases {

std::string ContentVersion(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw Refusal(RefusalKind::Failed, "cannot compute a SHA-256");
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high nibble comes first: byte 0xA7 gives "a7".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

void RequireVersion(const std::string& current, const std::string& expected, long refusalText) {
    if (current != expected)
        throw Refusal(RefusalKind::Changed, LoadText(refusalText));
}

}  // namespace nvxwin::usecases
