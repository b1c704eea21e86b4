/*
 * Converts between UTF-8 and Latin-1. ToLatin1 accepts ASCII and the two-byte sequences led by C2
 * or C3. It fails on anything else and leaves its output untouched. FromLatin1 encodes every byte
 * of 0x80 and above as one such two-byte sequence.
 */
#include "nvx/system/Latin1.h"

namespace nvx::sys {

bool ToLatin1(std::string_view utf8, std::string& latin1) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        // Latin-1 beyond ASCII is exactly the two-byte forms C2 xx and C3 xx.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= utf8.size())
            return false;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        // The second byte must be a continuation byte of the form 10xxxxxx.
        if ((next & 0xC0) != 0x80)
            return false;
        // The lead byte's low two bits become the top bits. For example, C3 A9 gives (0x03 << 6) |
        // 0x29 = 0xE9.
        out += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
        ++i;
    }
    // Assigned only once the whole input has converted, so a failure leaves latin1 as it was.
    latin1 = std::move(out);
    return true;
}

std::string FromLatin1(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // For example, 0xE9 gives 0xC0 | 0x03 = C3 and 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

}  // namespace nvx::sys
