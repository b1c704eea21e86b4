#pragma once
// What the SMBIOS structures say about the machine: the maker test, the product family, a
// notebook's PC ID and platform characters, and the items the dump options print. Every query
// answers "none" or 0 instead of failing.
#include <cstdint>
#include <optional>
#include <string>

#include "nvx/smbios/SmbiosTable.h"
#include "pcident/FixedString.h"
#include "pcident/Output.h"
#include "pcident/RunSettings.h"

namespace pcident {

// The table walk is the platform's; the identification tool reads through it.
using nvx::smbios::SmbiosTable;

struct PlatformCharacters {
    char first;
    char second;
};

struct PcIdResult {
    std::uint8_t pcId = 0;
    PlatformCharacters platform{'x', 'x'};
};

struct QueryResult {
    std::string text;
    std::uint8_t result = 0;
};

struct CpuSpeedResult {
    std::string text;  // "1000 MHz"
    std::uint8_t code = 0;
};

enum class BornOnMode { ServiceId, DateLines, DateLine };

class ModelQueries {
public:
    ModelQueries(SmbiosTable& table, RunSettings& settings, Output& output);

    // String number ByteAt(offset) of the first structure of `type`, copied (at most 255 characters).
    std::optional<FixedString> StructureString(std::uint8_t type, std::size_t offset);

    bool IsMakersSystem();
    bool IsMeridian();
    bool IsCascadiaNotebook();
    bool IsNotebook();
    bool IsQuartzDesktop();

    std::optional<PlatformCharacters> PlatformChars();
    PcIdResult ComputePcId(const FixedString& model);
    std::uint8_t EncodePlatformId(std::uint8_t code);
    QueryResult PlatformQuery(std::uint8_t selector);
    char DivisionId();
    std::optional<CpuSpeedResult> CpuSpeed();
    std::optional<FixedString> BornOnOrServiceId(BornOnMode mode);
    std::optional<FixedString> OemString(std::uint8_t number);
    std::optional<FixedString> FindTaggedOemString(const char* tag);
    std::optional<FixedString> BuildSku();

private:
    std::optional<FixedString> UpperProductName();
    // First OEM string's offset and the OEM count, when the structure holds at least one string.
    std::optional<std::size_t> FirstOemString(std::uint8_t& count);
    // Offset of the OEM string after the one at `at`: past its characters and every zero byte after.
    std::optional<std::size_t> SkipOemString(std::size_t at) const;

    SmbiosTable& table_;
    RunSettings& settings_;
    Output& output_;
};

// The text after the first ":" within the first 18 characters, without the spaces after it; the
// text itself when there is no such colon.
std::string_view StripTag(std::string_view text);

}  // namespace pcident
