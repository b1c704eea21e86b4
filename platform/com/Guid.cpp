/*
 * Formats a GUID in the braced registry form and parses that form back one group at a time;
 * CLSIDFromString wraps the parser so it reports an HRESULT.
 */
#include "nvx/com/Guid.h"

#include <cstdio>
#include "nvx/system/Hex.h"

namespace nvx::com {

std::string GuidToString(const GUID& g) {
    char text[39];
    // Uppercase hex gives 38 characters; the terminator makes 39, the size of text.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

namespace {

// Reads `digits` hex digits at `pos`; false when any is not one.
bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint32_t& value) {
    value = 0;
    // The caller must make sure pos plus digits stays inside text; GuidFromString checks for
    // length 38 before any read.
    for (int i = 0; i < digits; ++i) {
        const int d = nvx::sys::HexDigitValue(text[pos + i]);
        if (d < 0)
            return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

}  // namespace

std::optional<GUID> GuidFromString(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    GUID g;
    std::uint32_t v = 0;
    if (!ReadHex(text, 1, 8, v))
        return std::nullopt;
    g.Data1 = v;
    if (!ReadHex(text, 10, 4, v))
        return std::nullopt;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(text, 15, 4, v))
        return std::nullopt;
    g.Data3 = static_cast<std::uint16_t>(v);
    // Offsets of the eight Data4 bytes: two in the fourth group, which follows the dash at 19, and
    // six in the last group, which follows the dash at 24.
    static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, v))
            return std::nullopt;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    // A null text and a malformed text both give CO_E_CLASSSTRING, and *clsid is left unchanged.
    const auto g = text ? GuidFromString(text) : std::nullopt;
    if (!g)
        return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
}

}  // namespace nvx::com
