#pragma once
// Automation strings: UTF-16 text with its byte length stored just before the first character and
// a terminating zero after the last, allocated with malloc so that every module of the process
// can free what another allocated. A null BSTR is the empty string.
#include <string>
#include <string_view>

#include "nvx/com/Types.h"

namespace nvx::com {

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

BSTR SysAllocString(LPCOLESTR text);                  // null text gives null
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);  // null text: `length` zero characters
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);  // characters, without the terminator

// UTF-8 <-> automation strings. Malformed UTF-8 becomes U+FFFD; unpaired surrogates likewise.
BSTR BstrFromUtf8(std::string_view text);
std::string Utf8FromBstr(BSTR text);
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// The text in single-byte characters (ISO 8859-1), a character that has none becoming '?':
// what the conversion to the ANSI code page gives for the texts a host passes to a control.
std::string SingleByteFromBstr(BSTR text);

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) : text_(BstrFromUtf8(utf8)) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : text_(other.Detach()) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) {
            SysFreeString(text_);
            text_ = other.Detach();
        }
        return *this;
    }

    BSTR Get() const { return text_; }
    BSTR* Put() {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    BSTR Detach() {
        BSTR t = text_;
        text_ = nullptr;
        return t;
    }
    std::string Utf8() const { return Utf8FromBstr(text_); }

private:
    BSTR text_ = nullptr;
};

}  // namespace nvx::com
