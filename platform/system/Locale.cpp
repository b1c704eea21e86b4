#include "nvx/system/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace nvx::sys {
namespace {

constexpr std::uint32_t kEnglishUS = 1033;

// Windows locale ids of the language_COUNTRY names that matter here; a language named alone (or
// with a country not listed) takes its primary language's default sub-language.
const std::map<std::string, std::uint32_t>& CountryLocales() {
    static const std::map<std::string, std::uint32_t> table = {
        {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_IE", 6153},
        {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_LU", 5132},
        {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"de_LU", 4103}, {"de_LI", 5127},
        {"it_IT", 1040}, {"it_CH", 2064}, {"es_ES", 3082}, {"es_MX", 2058}, {"es_AR", 11274},
        {"es_CO", 9226}, {"es_CL", 13322}, {"es_US", 21514}, {"pt_BR", 1046}, {"pt_PT", 2070},
        {"ja_JP", 1041}, {"zh_TW", 1028}, {"zh_CN", 2052}, {"zh_HK", 3076}, {"zh_SG", 4100},
        {"zh_MO", 5124}, {"nl_NL", 1043}, {"nl_BE", 2067}, {"ru_RU", 1049}, {"ko_KR", 1042},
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
    const auto underscore = name.find_first_of("_-");
    std::string language = name.substr(0, underscore);
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (underscore != std::string::npos) {
        std::string country = name.substr(underscore + 1);
        std::transform(country.begin(), country.end(), country.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (auto it = CountryLocales().find(language + "_" + country); it != CountryLocales().end())
            return it->second;
    }
    if (auto it = LanguageLocales().find(language); it != LanguageLocales().end()) return it->second;
    return kEnglishUS;
}

std::uint32_t UserDefaultLCID() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return LocaleNameToLCID(value);
    }
    return kEnglishUS;
}

}  // namespace nvx::sys
