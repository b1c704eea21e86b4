/*
 * Implements part of VARIANT handling: init, clear, copy and type change, plus the Variant
 * wrapper's factories and accessors. Ownership follows the variant's type: VariantClear frees a
 * BSTR and releases interface pointers, and a copy allocates a new string or calls AddRef to
 * match. VariantChangeType supports only VT_I2, VT_I4, VT_BOOL and VT_BSTR as targets. It first
 * dereferences by-reference sources, then routes numbers and text through a 64-bit integer,
 * checking the range for the narrow targets. A destination is cleared only once the new value is
 * ready, so a failed change leaves it as it was.
 */
#include "nvx/com/Variant.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "nvx/com/Dispatch.h"

namespace nvx::com {

void VariantInit(VARIANT* v) {
    if (v)
        *v = VARIANT{};
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // Only these three types own anything that needs freeing.
    switch (v->vt) {
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        case VT_UNKNOWN:
            if (v->punkVal)
                v->punkVal->Release();
            break;
        case VT_DISPATCH:
            if (v->pdispVal)
                v->pdispVal->Release();
            break;
        default:
            break;  // plain values and references own nothing
    }
    *v = VARIANT{};
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    // Copying onto itself returns early; otherwise clearing dest below would free the data src
    // still needs.
    if (dest == src)
        return S_OK;
    // A bitwise copy comes first; then the owned part is duplicated or AddRef'd, and for every
    // other type the bit copy is the whole value.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (src->vt == VT_UNKNOWN && src->punkVal) {
        src->punkVal->AddRef();
    } else if (src->vt == VT_DISPATCH && src->pdispVal) {
        src->pdispVal->AddRef();
    }
    // The old dest value is released only after the copy has succeeded, so dest is unchanged on
    // E_OUTOFMEMORY.
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

namespace {

// The value behind a by-reference variant, as a plain variant that borrows (does not own) it.
bool Dereference(const VARIANT& src, VARIANT& out) {
    // A value that is not by reference is copied as is, and it too only borrows any string or
    // pointer it holds.
    if (!(src.vt & VT_BYREF)) {
        out = src;
        return true;
    }
    out = VARIANT{};
    const VARTYPE base = src.vt & ~VT_BYREF;
    switch (base) {
        case VT_I2:
            if (!src.piVal)
                return false;
            out.vt = VT_I2, out.iVal = *src.piVal;
            return true;
        case VT_I4:
            if (!src.plVal)
                return false;
            out.vt = VT_I4, out.lVal = *src.plVal;
            return true;
        case VT_BOOL:
            if (!src.pboolVal)
                return false;
            out.vt = VT_BOOL, out.boolVal = *src.pboolVal;
            return true;
        case VT_BSTR:
            if (!src.pbstrVal)
                return false;
            out.vt = VT_BSTR, out.bstrVal = *src.pbstrVal;
            return true;
        case VT_VARIANT:
            // Only one level of indirection is followed; a null pointer, a nested reference or any
            // other referenced type fails.
            if (!src.pvarVal || (src.pvarVal->vt & VT_BYREF))
                return false;
            out = *src.pvarVal;
            return true;
        default:
            return false;
    }
}

// Decimal text with optional surrounding blanks and a sign, within 64 bits.
bool ParseInteger(const std::string& text, std::int64_t& value) {
    // Spaces and tabs are skipped at both ends: " -42 " parses as -42, while "42x" and an empty
    // string fail.
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (!*begin)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // Fails when nothing was consumed or the number is outside the range of long long.
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end)
        return false;
    value = v;
    return true;
}

bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The source as a 64-bit integer; DISP_E_TYPEMISMATCH when it is not a number.
HRESULT ToInteger(const VARIANT& v, std::int64_t& value) {
    switch (v.vt) {
        case VT_EMPTY:
            value = 0;
            return S_OK;
        case VT_I2:
            value = v.iVal;
            return S_OK;
        case VT_I4:
            value = v.lVal;
            return S_OK;
        case VT_BOOL:
            // Follows the VARIANT_TRUE convention, in which true is -1.
            value = v.boolVal ? -1 : 0;
            return S_OK;
        case VT_BSTR: {
            const std::string text = Utf8FromBstr(v.bstrVal);
            if (ParseInteger(text, value))
                return S_OK;
            // Text that is not a number may still be "true" or "false", in any case.
            if (EqualsNoCase(text, "true"))
                return value = -1, S_OK;
            if (EqualsNoCase(text, "false"))
                return value = 0, S_OK;
            return DISP_E_TYPEMISMATCH;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, WORD /*flags*/, VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    // Only these four targets are supported; any other gives DISP_E_BADVARTYPE, even when src
    // already has that type.
    if (vt != VT_I2 && vt != VT_I4 && vt != VT_BOOL && vt != VT_BSTR)
        return DISP_E_BADVARTYPE;
    VARIANT value;
    if (!Dereference(*src, value))
        return DISP_E_TYPEMISMATCH;

    VARIANT result{};
    result.vt = vt;
    if (vt == VT_BSTR) {
        // The text is duplicated because value only borrows the source's string.
        if (value.vt == VT_BSTR) {
            result.bstrVal = SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal));
        } else if (value.vt == VT_BOOL) {
            // A boolean becomes "True" or "False", and any other number its decimal text: I4 -7
            // gives "-7".
            result.bstrVal = BstrFromUtf8(value.boolVal ? "True" : "False");
        } else {
            std::int64_t n = 0;
            if (const HRESULT hr = ToInteger(value, n); FAILED(hr))
                return hr;
            result.bstrVal = BstrFromUtf8(std::to_string(n));
        }
        if (!result.bstrVal)
            return E_OUTOFMEMORY;
    } else {
        std::int64_t n = 0;
        if (const HRESULT hr = ToInteger(value, n); FAILED(hr))
            return hr;
        if (vt == VT_BOOL) {
            // Any nonzero value becomes VARIANT_TRUE, so the text "5" converts to true.
            result.boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (vt == VT_I2) {
            // For example, the text "40000" overflows VT_I2 but converts to VT_I4.
            if (n < std::numeric_limits<SHORT>::min() || n > std::numeric_limits<SHORT>::max())
                return DISP_E_OVERFLOW;
            result.iVal = static_cast<SHORT>(n);
        } else {
            if (n < std::numeric_limits<LONG>::min() || n > std::numeric_limits<LONG>::max())
                return DISP_E_OVERFLOW;
            result.lVal = static_cast<LONG>(n);
        }
    }
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

Variant Variant::I2(SHORT value) {
    Variant v;
    v.v_.vt = VT_I2;
    v.v_.iVal = value;
    return v;
}

Variant Variant::I4(LONG value) {
    Variant v;
    v.v_.vt = VT_I4;
    v.v_.lVal = value;
    return v;
}

Variant Variant::Bool(bool value) {
    Variant v;
    v.v_.vt = VT_BOOL;
    v.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

Variant Variant::Text(std::string_view utf8) {
    Variant v;
    v.v_.vt = VT_BSTR;
    v.v_.bstrVal = BstrFromUtf8(utf8);
    return v;
}

// The variant borrows target, so the caller must keep it alive while the variant is in use.
Variant Variant::RefI4(LONG* target) {
    Variant v;
    v.v_.vt = VT_BYREF | VT_I4;
    v.v_.plVal = target;
    return v;
}

HRESULT Variant::ToI4(LONG& out) const {
    // A VT_I4 result owns nothing, so converted needs no clearing.
    VARIANT converted{};
    const HRESULT hr = VariantChangeType(&converted, &v_, 0, VT_I4);
    if (SUCCEEDED(hr))
        out = converted.lVal;
    return hr;
}

std::string Variant::ToUtf8() const {
    // Only a BSTR yields text; any other type, numbers included, gives an empty string.
    return v_.vt == VT_BSTR ? Utf8FromBstr(v_.bstrVal) : std::string();
}

}  // namespace nvx::com
