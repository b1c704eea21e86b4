/*
 * Checks how locale names map to Windows locale ids, which environment variable decides the user's
 * locale, and how grouped numbers take each locale's separators.
 */
#include "nvx/system/Locale.h"

#include <gtest/gtest.h>

#include "nvx/test/TempDir.h"

using nvx::sys::LocaleNameToLCID;
using nvx::test::ScopedEnv;

TEST(Locale, NamesMapToWindowsIds) {
    // Codeset and @modifier suffixes leave the id alone, a known language with an unknown region
    // ("it_XX") keeps the language's id, and C, POSIX, empty or unknown names give 1033.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"fr_FR.UTF-8", 1036},
        {"de_DE@euro", 1031},
        {"de_AT.UTF-8", 3079},
        {"zh_HK.UTF-8", 3076},
        {"zh_TW", 1028},
        {"zh_SG", 4100},
        {"zh_CN.GB2312", 2052},
        {"ja_JP.eucJP", 1041},
        {"es_ES", 3082},
        {"pt_BR", 1046},
        {"pt", 1046},
        {"nl_NL", 1043},
        {"ru_RU", 1049},
        {"C", 1033},
        {"POSIX", 1033},
        {"C.UTF-8", 1033},
        {"xx_YY", 1033},
        {"it_XX", 1040},
        {"", 1033},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(LocaleNameToLCID(name), id) << name;
}

TEST(Locale, EnvironmentOrder) {
    // With LC_ALL unset, LC_MESSAGES (German, 1031) wins over LANG.
    ScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", "de_DE.UTF-8"), lang("LANG", "fr_FR");
    EXPECT_EQ(nvx::sys::UserDefaultLCID(), 1031u);
    {
        ScopedEnv allSet("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(nvx::sys::UserDefaultLCID(), 1041u);
    }
    // An empty LC_MESSAGES counts as unset, leaving LANG's French, 1036.
    ScopedEnv noMessages("LC_MESSAGES", "");
    EXPECT_EQ(nvx::sys::UserDefaultLCID(), 1036u);
    ScopedEnv noLang("LANG", std::nullopt);
    EXPECT_EQ(nvx::sys::UserDefaultLCID(), 1033u);
}

TEST(Locale, GroupedNumbersInTheUsersFormat) {
    using nvx::sys::FormatGroupedNumber;
    EXPECT_EQ(FormatGroupedNumber(1.5, 2, 1033), "1.50");
    EXPECT_EQ(FormatGroupedNumber(0.0, 2, 1033), "0.00");
    EXPECT_EQ(FormatGroupedNumber(1234567.891, 2, 1033), "1,234,567.89");
    // Rounding carries into a new group: 999.999 becomes 1,000.00.
    EXPECT_EQ(FormatGroupedNumber(999.999, 2, 1033), "1,000.00");
    EXPECT_EQ(FormatGroupedNumber(1234.5, 2, 1031), "1.234,50");
    EXPECT_EQ(FormatGroupedNumber(1234.5, 2, 1036), "1 234,50");
    EXPECT_EQ(FormatGroupedNumber(1234.5, 2, 2055), "1'234.50");
    EXPECT_EQ(FormatGroupedNumber(-1234.5, 2, 1033), "-1,234.50");
    EXPECT_EQ(FormatGroupedNumber(262144.0, 2, 1041), "262,144.00");

    // With LC_ALL unset, LC_NUMERIC outranks LANG, so the German separators apply.
    ScopedEnv all("LC_ALL", std::nullopt), numeric("LC_NUMERIC", "de_DE.UTF-8"), lang("LANG", "en_US");
    EXPECT_EQ(FormatGroupedNumber(2048.0, 2), "2.048,00");
}
