#pragma once
// Globally unique identifiers and their registry text form "{00E2FB32-46D0-11D4-BB1A-00A00C425042}".
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "nvx/com/Types.h"

namespace nvx::com {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

// The braced, upper-case text form.
std::string GuidToString(const GUID& guid);

// Parses the braced text form (hex digits in either case); nullopt for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

// CLSIDFromString: CO_E_CLASSSTRING for text that is not a braced GUID.
HRESULT CLSIDFromString(const char* text, CLSID* clsid);

}  // namespace nvx::com
