/*
 * Answers questions about the machine from an SMBIOS table. These cover strings by structure type
 * and offset, the maker and product checks, the platform characters and PC ID, CPU speed and OEM
 * strings. Each query selects a structure with FindStructure and then reads bytes, words or
 * strings from it, so those reads must directly follow their FindStructure. Text is copied into
 * FixedString and uppercased so that matching ignores case. The settings are shared with the
 * caller: ComputePcId reads the forced PC ID, and BuildSku sets stripTags.
 */
#include "pcident/ModelQueries.h"

#include <algorithm>
#include <cstdio>

#include "pcident/ModelDesignations.h"

namespace pcident {
namespace {

// SMBIOS structure types: 0 is BIOS information, 1 system information, 4 processor and 11 OEM
// strings. 0x80 lies in the range the standard leaves to the maker.
constexpr std::uint8_t kBios = 0, kSystem = 1, kProcessor = 4, kOem = 11, kMaker = 0x80;

bool ContainsThenAfter(const FixedString& text, std::string_view first, std::string_view then) {
    const auto at = text.find(first);
    // The second search starts at the first match's position, not after its end. If first is found
    // at index 3, then is looked for from index 3 on.
    return at && text.findAfter(*at, then);
}

// Decimal digits at the start of `text`, saturating instead of overflowing.
long long LeadingNumber(std::string_view text) {
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // The value is capped at 10^12 so that a long run of digits cannot overflow. For example,
        // "0123x" gives 123.
        value = std::min(value * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    return value;
}

}  // namespace

ModelQueries::ModelQueries(SmbiosTable& table, RunSettings& settings, Output& output)
    : table_(table), settings_(settings), output_(output) {}

std::optional<FixedString> ModelQueries::StructureString(std::uint8_t type, std::size_t offset) {
    if (!table_.FindStructure(type))
        return std::nullopt;
    // SMBIOS string fields hold a one-based index into the strings that follow the structure, and
    // StringAt turns that index into text.
    const auto text = table_.StringAt(table_.ByteAt(offset));
    if (!text)
        return std::nullopt;
    return FixedString(*text);
}

bool ModelQueries::IsMakersSystem() {
    // Offset 4 of the system structure is the manufacturer string. A match needs the two words in
    // that order, in any case.
    auto maker = StructureString(kSystem, 4);
    if (!maker)
        return false;
    maker->uppercase();
    return ContainsThenAfter(*maker, "QUORVAN", "MIRADEX");
}

std::optional<FixedString> ModelQueries::UpperProductName() {
    auto product = StructureString(kSystem, 5);
    if (product)
        product->uppercase();
    return product;
}

bool ModelQueries::IsMeridian() {
    const auto product = UpperProductName();
    return product && product->find("MERIDIAN");
}

bool ModelQueries::IsCascadiaNotebook() {
    const auto product = UpperProductName();
    return product && ContainsThenAfter(*product, "CASCADIA", "NOTEBOOK");
}

bool ModelQueries::IsNotebook() {
    if (IsMeridian() || IsCascadiaNotebook())
        return true;
    const auto product = UpperProductName();
    return product && ContainsThenAfter(*product, "QM", "NOTEBOOK");
}

bool ModelQueries::IsQuartzDesktop() {
    const auto product = UpperProductName();
    return product && product->find("QUARTZ");
}

std::optional<PlatformCharacters> ModelQueries::PlatformChars() {
    auto version = StructureString(kBios, 5);
    if (!version)
        return std::nullopt;
    version->uppercase();
    const auto dot = version->find(".");
    // Fewer than two characters before the dot: no platform characters.
    if (!dot || *dot < 2)
        return std::nullopt;
    // These are the two characters just before the first dot. "1AB.02" has its dot at index 3 and
    // yields 'A' and 'B'. A dot at index 0 or 1 yields nothing.
    return PlatformCharacters{version->c_str()[*dot - 2], version->c_str()[*dot - 1]};
}

// The platform comes from the first designation row found in the uppercased model, else from the
// BIOS version, else 'x','x'. The PC ID comes from that row if it carries one. Otherwise it is
// byte 6 of structure 0x80, or else 0xFE for a notebook and 0 for anything else. A forced PC ID
// replaces the result last.
PcIdResult ModelQueries::ComputePcId(const FixedString& model) {
    FixedString upper(model);
    upper.uppercase();
    PcIdResult result;
    bool fixed = false;
    bool matched = false;
    for (const auto& row : ModelDesignations()) {
        if (!upper.find(row.designation))
            continue;
        result.platform = {row.platform[0], row.platform[1]};
        if (row.pcId) {
            result.pcId = *row.pcId;
            fixed = true;
        }
        matched = true;
        break;
    }
    if (!matched) {
        if (const auto chars = PlatformChars()) {
            result.platform = *chars;
        } else {
            output_.Verbose("Meridian Platform ID not found\n");
            result.platform = {'x', 'x'};
        }
    }
    if (!fixed) {
        if (table_.FindStructure(kMaker)) {
            output_.Verbose("QM DMI structure 80h found.\n");
            // This read is from structure 0x80 because the FindStructure call just before selected
            // it.
            result.pcId = table_.ByteAt(6);
        } else {
            output_.Verbose("QM DMI structure 0x80 not found \n");
            result.pcId = IsNotebook() ? 0xFE : 0;
        }
    }
    if (settings_.pcIdForced)
        result.pcId = settings_.forcedPcId;
    return result;
}

std::uint8_t ModelQueries::EncodePlatformId(std::uint8_t code) {
    const auto chars = PlatformChars();
    if (!chars)
        return 0;
    // 'A' maps to 1, 'B' to 2 and so on in the low bits, and the first character picks bits 5 and
    // 6. Example: 'D','B' gives 2 | 0x20 = 0x22. A machine passing IsCascadiaNotebook also gets
    // 0x80, giving 0xA2.
    const auto low = static_cast<std::uint8_t>(chars->second - 0x40);
    std::uint8_t result;
    switch (chars->first) {
        case 'C':
            result = low;
            break;
        case 'D':
            result = low | 0x20;
            break;
        case 'E':
            result = low | 0x40;
            break;
        default:
            // Any other first character sets both bits, unless code is 0. In that case the result
            // is 0, and only the 0x80 flag can still be added to it.
            result = code != 0 ? static_cast<std::uint8_t>(low | 0x60) : 0;
            break;
    }
    if (IsCascadiaNotebook())
        result |= 0x80;
    return result;
}

QueryResult ModelQueries::PlatformQuery(std::uint8_t selector) {
    const PcIdResult id = ComputePcId(FixedString());
    // A PC ID of 0 means the machine was not identified. This is returned as a usage error with no
    // text.
    if (id.pcId == 0)
        return {"", kUsageError};
    switch (selector) {
        case 0:
            if (IsCascadiaNotebook())
                return {"This is a Cascadia Notebook", 1};
            return {"This is not a Cascadia Notebook", 2};
        case 1:
            return {std::string(1, id.platform.first), static_cast<std::uint8_t>(id.platform.first)};
        default:
            return {std::string(1, id.platform.second), static_cast<std::uint8_t>(id.platform.second)};
    }
}

char ModelQueries::DivisionId() {
    const auto version = StructureString(kBios, 5);
    if (!version)
        return 0;
    // Unlike PlatformChars, this reads the version without uppercasing it.
    const auto dot = version->find(".");
    if (!dot)
        return 0;
    return version->c_str()[*dot + 1];  // the terminator when the dot is last
}

std::optional<CpuSpeedResult> ModelQueries::CpuSpeed() {
    if (!table_.FindStructure(kProcessor))
        return std::nullopt;
    // Offsets 0x14 and 0x16 of the processor structure hold its maximum and current speed in MHz,
    // and the larger of the two is used.
    const std::uint16_t speed = std::max(table_.WordAt(0x14), table_.WordAt(0x16));
    FixedString text;
    text.setNumber(speed);
    text.append(" MHz");
    // The code is the speed plus 7, shifted right by 4. For example, 2400 MHz gives 2407 >> 4 =
    // 150.
    return CpuSpeedResult{std::string(text.view()), static_cast<std::uint8_t>((speed + 7) >> 4)};
}

std::optional<std::size_t> ModelQueries::FirstOemString(std::uint8_t& count) {
    if (!table_.FindStructure(kOem))
        return std::nullopt;
    // Offset 4 of the OEM strings structure holds the number of strings.
    count = table_.ByteAt(4);
    return table_.StringOffset(1);
}

std::optional<std::size_t> ModelQueries::SkipOemString(std::size_t at) const {
    const auto bytes = table_.Bytes();
    const auto text = table_.TextAt(at);
    if (!text)
        return std::nullopt;
    at += text->size();
    while (at < bytes.size() && bytes[at] == 0) ++at;
    if (at >= bytes.size())
        return std::nullopt;
    return at;
}

std::optional<FixedString> ModelQueries::BornOnOrServiceId(BornOnMode mode) {
    std::uint8_t count = 0;
    auto at = FirstOemString(count);
    if (!at || count == 0)
        return std::nullopt;
    std::optional<std::string_view> found;
    for (std::uint8_t n = 0; n < count && at; ++n) {
        const auto text = table_.TextAt(*at);
        if (!text)
            return std::nullopt;
        FixedString upper(*text);
        upper.uppercase();
        if (upper.find("SERVICE ID")) {
            found = text;
            break;
        }
        at = *at + text->size() + 1;
    }
    if (!found)
        return std::nullopt;

    // The value starts ten characters (the length of "SERVICE ID") into the string itself, not
    // after the match, past any spaces and colons.
    std::string_view value = found->substr(std::min<std::size_t>(10, found->size()));
    while (!value.empty() && (value.front() == ' ' || value.front() == ':')) value.remove_prefix(1);

    if (mode == BornOnMode::ServiceId)
        return FixedString(value.substr(0, 5));
    // The first two digits count years from 1990, and the remaining digits are a day count split
    // into 30-day months. For value "0540", days 40 becomes 40/30+1 = 2 and 40%30 = 10.
    const long long years = LeadingNumber(value.substr(0, 2));
    const long long days = LeadingNumber(value.substr(std::min<std::size_t>(2, value.size())));
    char text[96];
    const char* format = mode == BornOnMode::DateLines ? "%lld\n%lld\n%lld\n" : "%lld-%lld-%lld\n";
    std::snprintf(text, sizeof text, format, days / 30 + 1, days % 30, years + 1990);
    return FixedString(text);
}

std::optional<FixedString> ModelQueries::OemString(std::uint8_t number) {
    std::uint8_t count = 0;
    auto at = FirstOemString(count);
    // Numbers are one-based and may not exceed the count the structure states. Number 3 skips two
    // strings.
    if (!at || count < number || number == 0)
        return std::nullopt;
    for (std::uint8_t n = 1; n < number && at; ++n) at = SkipOemString(*at);
    if (!at)
        return std::nullopt;
    const auto text = table_.TextAt(*at);
    if (!text)
        return std::nullopt;
    return FixedString(settings_.stripTags ? StripTag(*text) : *text);
}

std::optional<FixedString> ModelQueries::FindTaggedOemString(const char* tag) {
    std::uint8_t count = 0;
    auto at = FirstOemString(count);
    if (!at || count == 0)
        return std::nullopt;
    FixedString upperTag(tag);
    upperTag.uppercase();
    for (std::uint8_t n = 0; n < count && at; ++n) {
        const auto text = table_.TextAt(*at);
        if (!text)
            return std::nullopt;
        FixedString upper(*text);
        upper.uppercase();
        // The tag may appear anywhere in the string, in any case, and the first string containing
        // it is returned.
        if (upper.find(upperTag.view()))
            return FixedString(settings_.stripTags ? StripTag(*text) : *text);
        at = SkipOemString(*at);
    }
    return std::nullopt;
}

std::optional<FixedString> ModelQueries::BuildSku() {
    // The flag stays set in the shared settings after this call, so any later OemString calls also
    // strip tags.
    settings_.stripTags = true;
    const auto model = FindTaggedOemString("$Model");
    if (!model)
        return std::nullopt;
    const auto os = FindTaggedOemString("$OS");
    if (!os)
        return std::nullopt;
    const auto local = FindTaggedOemString("$Local");
    if (!local)
        return std::nullopt;
    // The SKU joins model, OS, a dash and the $Local string, each stripped of its tag. Anything
    // beyond FixedString's length limit is dropped.
    FixedString sku(model->view());
    sku.append(os->view());
    sku.append("-");
    sku.append(local->view());
    return sku;
}

std::string_view StripTag(std::string_view text) {
    // The colon must fall within the first 18 characters. "$Model: ABC" gives "ABC", and text with
    // no early colon comes back whole.
    const auto colon = text.substr(0, 18).find(':');
    if (colon == std::string_view::npos)
        return text;
    std::string_view rest = text.substr(colon + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest;
}

}  // namespace pcident
