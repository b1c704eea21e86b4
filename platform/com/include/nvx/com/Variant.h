#pragma once
// VARIANT for the types that automation members of our components use: 16- and 32-bit
// integers, Booleans, strings, error codes, interface pointers, and references to them as
// by-reference arguments arrive.
#include <string>

#include "nvx/com/Bstr.h"

namespace nvx::com {

class IUnknown;
class IDispatch;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_BYREF = 0x4000;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD wReserved1 = 0;
    WORD wReserved2 = 0;
    WORD wReserved3 = 0;
    union {
        std::int64_t llVal = 0;  // the widest member, so the union starts zeroed
        SHORT iVal;
        LONG lVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SHORT* piVal;
        LONG* plVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        VARIANT* pvarVal;
    };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees what the variant owns (a string, an interface reference) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// Converts `src` (by-reference values are followed) to `vt` into `dest`, which is cleared first.
// Supported targets: VT_I2, VT_I4, VT_BOOL, VT_BSTR. Numbers convert to one another
// (DISP_E_OVERFLOW when they do not fit), to text in decimal and from text in decimal with
// optional blanks and sign; Booleans are -1 and 0, "True" and "False". Empty converts to 0 or "".
// Anything else is DISP_E_TYPEMISMATCH; an unknown target is DISP_E_BADVARTYPE.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, WORD flags, VARTYPE vt);

// Owns one VARIANT.
class Variant {
public:
    Variant() = default;
    Variant(const Variant& other) { VariantCopy(&v_, &other.v_); }
    Variant& operator=(const Variant& other) {
        if (this != &other)
            VariantCopy(&v_, &other.v_);
        return *this;
    }
    Variant(Variant&& other) noexcept : v_(other.v_) { other.v_ = VARIANT{}; }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            VariantClear(&v_);
            v_ = other.v_;
            other.v_ = VARIANT{};
        }
        return *this;
    }
    ~Variant() { VariantClear(&v_); }

    static Variant I2(SHORT value);
    static Variant I4(LONG value);
    static Variant Bool(bool value);
    static Variant Text(std::string_view utf8);
    // A by-reference argument pointing at `target`, as a caller passes a variable.
    static Variant RefI4(LONG* target);

    VARIANT* get() { return &v_; }
    const VARIANT* get() const { return &v_; }

    VARTYPE vt() const { return v_.vt; }
    // The value converted to a 32-bit integer; the conversion's result.
    HRESULT ToI4(LONG& out) const;
    std::string ToUtf8() const;  // text of a VT_BSTR; empty otherwise

private:
    VARIANT v_{};
};

}  // namespace nvx::com
