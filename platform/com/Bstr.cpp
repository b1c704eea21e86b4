/*
 * Provides BSTR strings on the C heap and conversions between UTF-8, UTF-16 and single bytes. Each
 * string is one malloc block: a 32-bit count of bytes, the UTF-16 characters, then a zero
 * character; callers hold a pointer to the characters, and Header steps back four bytes to reach
 * the count and the block start. Strings from the allocators here are freed with SysFreeString,
 * and invalid UTF-8 or UTF-16 becomes U+FFFD.
 */
#include "nvx/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace nvx::com {

namespace {

// The byte length lives in the four bytes before the text.
std::uint32_t* Header(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(text) - 1;
}

}  // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    // Refuses lengths whose byte count, twice the length, would not fit the 32-bit header with
    // room left for the rest of the block.
    if (length > (std::numeric_limits<std::uint32_t>::max() - 8) / 2)
        return nullptr;
    // Header, characters and terminator: a length of 3 takes 4 + 4 * 2 = 12 bytes.
    auto* block = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * 2));
    if (!block)
        return nullptr;
    *block = length * 2;
    auto* chars = reinterpret_cast<OLECHAR*>(block + 1);
    // A null text gives a string of that many zero characters.
    if (text)
        std::memcpy(chars, text, length * 2);
    else
        std::memset(chars, 0, length * 2);
    // The terminator is stored but not counted in the header.
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(LPCOLESTR text) {
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length]) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(Header(text));
}

UINT SysStringLen(BSTR text) {
    return text ? *Header(text) / 2 : 0;
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // The lead byte sets how many continuation bytes follow and the smallest value that length
        // may encode; E2 82 AC gives 2, then 2<<6|0x02 = 0x82, then 0x82<<6|0x2C = 0x20AC.
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        int extra = 0;
        char32_t min = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, extra = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, extra = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, extra = 3, min = 0x10000;
        } else {
            extra = -1;
        }
        ++i;
        if (extra < 0) {
            out.push_back(0xFFFD);
            continue;
        }
        bool ok = true;
        for (int k = 0; k < extra; ++k) {
            // A missing or wrong continuation byte is not consumed, so it is read again as a lead
            // byte and the text after a cut sequence survives.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = cp << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
            ++i;
        }
        // Overlong forms, values above U+10FFFF and surrogate values all become U+FFFD.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        // Above U+FFFF a pair is written: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate followed by a low one is joined; any lone surrogate becomes
        // U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Null when allocation fails; the caller frees the result with SysFreeString.
BSTR BstrFromUtf8(std::string_view text) {
    const std::u16string wide = Utf16FromUtf8(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A null BSTR reads as an empty string.
std::string Utf8FromBstr(BSTR text) {
    return Utf8FromUtf16(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

std::string SingleByteFromBstr(BSTR text) {
    std::string out;
    const UINT length = SysStringLen(text);
    out.reserve(length);
    for (UINT i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // A surrogate pair is one character and becomes one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        // Characters below 0x100 keep their value as one byte; all others become a question mark.
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return out;
}

}  // namespace nvx::com
