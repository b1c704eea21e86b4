/*
 * Maps POSIX locale names to Windows locale ids, first by language and country and then by
 * language alone, falling back to English (US). The user's ids are read from the environment in
 * POSIX precedence. The decimal and thousands separators for an id are chosen from country
 * exceptions first and then from its primary language. FormatGroupedNumber prints a number with
 * those separators.
 */
#include "nvx/system/Locale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>

namespace nvx::sys {
namespace {

constexpr std::uint32_t kEnglishUS = 1033;

// Windows locale ids of the language_COUNTRY names that matter here; a language named alone (or
// with a country not listed) takes its primary language's default sub-language.
const std::map<std::string, std::uint32_t>& CountryLocales() {
    static const std::map<std::string, std::uint32_t> table = {
        {"en_US", 1033}, {"en_GB", 2057},  {"en_AU", 3081},  {"en_CA", 4105}, {"en_IE", 6153},
        {"fr_FR", 1036}, {"fr_BE", 2060},  {"fr_CA", 3084},  {"fr_CH", 4108}, {"fr_LU", 5132},
        {"de_DE", 1031}, {"de_CH", 2055},  {"de_AT", 3079},  {"de_LU", 4103}, {"de_LI", 5127},
        {"it_IT", 1040}, {"it_CH", 2064},  {"es_ES", 3082},  {"es_MX", 2058}, {"es_AR", 11274},
        {"es_CO", 9226}, {"es_CL", 13322}, {"es_US", 21514}, {"pt_BR", 1046}, {"pt_PT", 2070},
        {"ja_JP", 1041}, {"zh_TW", 1028},  {"zh_CN", 2052},  {"zh_HK", 3076}, {"zh_SG", 4100},
        {"zh_MO", 5124}, {"nl_NL", 1043},  {"nl_BE", 2067},  {"ru_RU", 1049}, {"ko_KR", 1042},
        {"sv_SE", 1053}, {"sv_FI", 2077},
    };
    return table;
}

const std::map<std::string, std::uint32_t>& LanguageLocales() {
    static const std::map<std::string, std::uint32_t> table = {
        {"ar", 1025}, {"cs", 1029}, {"da", 1030}, {"de", 1031}, {"el", 1032}, {"en", 1033},
        {"es", 3082}, {"fi", 1035}, {"fr", 1036}, {"he", 1037}, {"hu", 1038}, {"it", 1040},
        {"ja", 1041}, {"ko", 1042}, {"nl", 1043}, {"nb", 1044}, {"no", 1044}, {"pl", 1045},
        {"pt", 1046}, {"ru", 1049}, {"sv", 1053}, {"tr", 1055}, {"zh", 2052},
    };
    return table;
}

}  // namespace

std::uint32_t LocaleNameToLCID(const std::string& localeName) {
    // "de_AT.UTF-8@euro" -> language "de", country "AT"
    const std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    // Both "de_AT" and "de-AT" split at the separator, so the country lookup works either way.
    const auto underscore = name.find_first_of("_-");
    std::string language = name.substr(0, underscore);
    // The language is lowercased and the country uppercased, so "DE-at" looks up "de_AT".
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (underscore != std::string::npos) {
        std::string country = name.substr(underscore + 1);
        std::transform(country.begin(), country.end(), country.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (auto it = CountryLocales().find(language + "_" + country); it != CountryLocales().end())
            return it->second;
    }
    // A country not listed falls back to the language: "fr_SN" gives the entry for "fr", 1036. A
    // name such as "C" matches neither table and gives English (US).
    if (auto it = LanguageLocales().find(language); it != LanguageLocales().end())
        return it->second;
    return kEnglishUS;
}

namespace {

std::uint32_t LCIDFromEnvironment(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        // An unset or empty variable is skipped, so the first non-empty one wins.
        if (value && *value)
            return LocaleNameToLCID(value);
    }
    return kEnglishUS;
}

}  // namespace

std::uint32_t UserDefaultLCID() {
    // LC_ALL overrides the category variable, which overrides LANG.
    return LCIDFromEnvironment({"LC_ALL", "LC_MESSAGES", "LANG"});
}

std::uint32_t UserNumberLCID() {
    return LCIDFromEnvironment({"LC_ALL", "LC_NUMERIC", "LANG"});
}

NumberSeparators NumberSeparatorsFor(std::uint32_t lcid) {
    switch (lcid) {  // countries that differ from their language's default
        case 2055:
        case 4108:
        case 2064:
        case 5127:
            return {'.', '\''};  // de_CH, fr_CH, it_CH, de_LI
        case 2058:
        case 21514:
            return {'.', ','};  // es_MX, es_US
        case 2070:
            return {',', ' '};  // pt_PT
        default:
            break;
    }
    // The low 10 bits give the primary language. For example, de_AT's 3079 is 0xC07, which gives
    // case 0x07 and {',', '.'}, while 1033 is 0x409 and takes the default.
    switch (lcid & 0x3FF) {  // the primary language
        case 0x07:
        case 0x10:
        case 0x0A:
        case 0x16:
        case 0x13:
        case 0x1F:
        case 0x05:
            return {',', '.'};
        case 0x0C:
        case 0x19:
        case 0x1D:
        case 0x0B:
        case 0x15:
        case 0x0E:
            return {',', ' '};
        default:
            return {'.', ','};
    }
}

std::string FormatGroupedNumber(double value, int decimals) {
    // The number locale is read from the environment again on every call.
    return FormatGroupedNumber(value, decimals, UserNumberLCID());
}

std::string FormatGroupedNumber(double value, int decimals, std::uint32_t lcid) {
    const NumberSeparators separators = NumberSeparatorsFor(lcid);
    char plain[400];
    // The absolute value is printed, with negative decimals treated as 0, and the sign is added
    // back below.
    std::snprintf(plain, sizeof plain, "%.*f", std::max(decimals, 0), std::fabs(value));
    std::string digits(plain);
    std::string fraction;
    if (const auto point = digits.find('.'); point != std::string::npos) {
        fraction = digits.substr(point + 1);
        digits.resize(point);
    }
    std::string grouped;
    // A separator goes before each digit with a multiple of three digits after it. For "1234567",
    // i = 1 and i = 4 give "1,234,567".
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separators.thousands;
        grouped += digits[i];
    }
    // The minus sign is kept only when the rounded text is not zero, so -0.004 with 2 decimals
    // prints "0.00".
    const bool negative = value < 0 && std::strtod(plain, nullptr) != 0;
    std::string text = (negative ? "-" : "") + grouped;
    // With 1234.5, 2 decimals and 1031, the result is "1.234,50".
    if (!fraction.empty())
        text += separators.decimal + fraction;
    return text;
}

}  // namespace nvx::sys
