/*
 * Exercises the text table through its public functions: LoadText and FindText map text numbers
 * into the current language block, font sizes sit at raw ids 65000 and up, locale ids and
 * environment locales choose a block, and font face bytes turn into text. Each test sets the
 * process-wide language through a LanguageScope, which puts the previous language back when it
 * ends, so no test leaves its language behind for the next.
 */
#include <gtest/gtest.h>

#include <array>

#include "nvx/test/TempDir.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/texts/testing/LanguageScope.h"

using namespace nvxwin;
using nvx::test::ScopedEnv;
using nvxwin::test::LanguageScope;

TEST(LoadText, NumbersMapToTheCurrentBlock) {
    LanguageScope english(kEnglish);
    EXPECT_EQ(LoadText(1600), "OK");
    EXPECT_EQ(LoadText(1000), "&Support Ticket");
    EXPECT_EQ(LoadText(1854), "Support URL:");
    EXPECT_EQ(LoadText(1758),
              "Do you want to change Internet Explorer to use a LAN connection when available ?");
    // The number rule is the raw resource id rule.
    EXPECT_EQ(ResourceString(600), "OK");
    {
        LanguageScope spanish(kSpanish);
        EXPECT_EQ(LoadText(1600), "Aceptar");
        // Block 4: 1600 - 1000 + 5000 x 4 = 20600.
        EXPECT_EQ(ResourceString(20600), "Aceptar");
    }
    // English again once the inner scope has ended.
    EXPECT_EQ(LoadText(1600), "OK");
}

TEST(LoadText, NumbersWithoutTextRaiseResourceNotFound) {
    LanguageScope english(kEnglish);
    // Before, between and after the ranges, and an index past the last block.
    for (const std::int64_t number :
         {0LL, 999LL, 1019LL, 1099LL, 1241LL, 1604LL, 1763LL, 1855LL, -5LL, 4'000'000'000LL}) {
        // FindText must agree with LoadText for every one of these, including -5 and four billion.
        EXPECT_THROW(LoadText(number), ResourceNotFound) << number;
        EXPECT_FALSE(FindText(number)) << number;
    }
    try {
        LoadText(1019);
        FAIL();
    } catch (const ResourceNotFound& e) {
        // The exception carries the resource id, not the text number: 1019 in block 0 is id 19.
        EXPECT_EQ(e.id(), 19);
        EXPECT_STREQ(e.what(), "Resource with identifier '19' not found");
    }
    // Index 9 is past the last block: 1600 maps to id 45600, where nothing lives, and the font
    // size at 65009 is missing too.
    LanguageScope past(kLanguageCount);
    EXPECT_THROW(LoadText(1600), ResourceNotFound);
    EXPECT_FALSE(FormFontSize());
}

TEST(LoadText, FontSizesAreRawIds) {
    for (std::int16_t index = 0; index < kLanguageCount; ++index) {
        LanguageScope language(index);
        // Japanese and simplified Chinese use a 9-point font, every other language 8.
        const bool larger = index == kJapanese || index == kChineseSimplified;
        EXPECT_EQ(FormFontSize(), larger ? 9 : 8) << index;
        EXPECT_EQ(ResourceString(65000 + index), larger ? "9" : "8");
    }
    // The font sizes are not text numbers: 65000 read as a number is no text.
    EXPECT_THROW(LoadText(65000), ResourceNotFound);
}

TEST(ChooseLanguage, LocaleIdsPickBlocks) {
    // Only the low ten bits decide: 3082 is 0xC0A and 0x7804 keeps primary language 4, so
    // sublanguages share their language's block; Chinese other than 1028 and 3076 reads
    // simplified, and 1042 or 0 fall back to English.
    const std::pair<std::uint32_t, std::int16_t> cases[] = {
        {1033, kEnglish},
        {2057, kEnglish},
        {1043, kEnglish},
        {1049, kEnglish},
        {1036, kFrench},
        {3084, kFrench},
        {1040, kItalian},
        {2064, kItalian},
        {1031, kGerman},
        {3079, kGerman},
        {3082, kSpanish},
        {1034, kSpanish},
        {2058, kSpanish},
        {1046, kPortuguese},
        {2070, kPortuguese},
        {1041, kJapanese},
        {1028, kChineseTraditional},
        {3076, kChineseTraditional},
        {2052, kChineseSimplified},
        {4100, kChineseSimplified},
        {5124, kChineseSimplified},
        {0x7804, kChineseSimplified},
        {1042, kEnglish},
        {0, kEnglish},
    };
    for (const auto& [lcid, index] : cases) EXPECT_EQ(LanguageIndexForLocale(lcid), index) << lcid;
}

TEST(ChooseLanguage, FollowsTheUserLocale) {
    LanguageScope restore(kEnglish);
    // LC_MESSAGES and LANG are given no value, so LC_ALL alone varies between cases.
    ScopedEnv messages("LC_MESSAGES", std::nullopt), lang("LANG", std::nullopt);
    const std::pair<const char*, std::int16_t> cases[] = {
        {"nl_NL.UTF-8", kEnglish},
        {"ru_RU.UTF-8", kEnglish},
        {"C", kEnglish},
        {"zh_HK.UTF-8", kChineseTraditional},
        {"zh_TW.Big5", kChineseTraditional},
        {"zh_SG.UTF-8", kChineseSimplified},
        {"zh_CN.GB2312", kChineseSimplified},
        {"es_ES.UTF-8", kSpanish},
        {"de_CH.UTF-8", kGerman},
        {"fr_BE", kFrench},
        {"it_IT@euro", kItalian},
        {"pt_BR.UTF-8", kPortuguese},
        {"ja_JP.eucJP", kJapanese},
    };
    for (const auto& [locale, index] : cases) {
        ScopedEnv all("LC_ALL", locale);
        ChooseLanguage();
        EXPECT_EQ(LanguageIndex(), index) << locale;
    }
    ScopedEnv dutch("LC_ALL", "nl_BE.UTF-8");
    ChooseLanguage();
    EXPECT_EQ(LoadText(1600), "OK");
    ScopedEnv hongKong("LC_ALL", "zh_HK.UTF-8");
    ChooseLanguage();
    // 35600 is 1600 in block 7, traditional Chinese.
    EXPECT_EQ(LoadText(1600), ResourceString(35600));
}

TEST(BytesToText, StopsAtTheFirstZeroByte) {
    std::array<std::uint8_t, 32> face{};
    EXPECT_EQ(BytesToText(face), "");
    const std::string name = "MS Sans Serif";
    std::copy(name.begin(), name.end(), face.begin());
    face[20] = 'x';  // after the terminator: ignored
    EXPECT_EQ(BytesToText(face), "MS Sans Serif");
    face.fill('A');
    // With no zero byte, all 32 bytes are kept.
    EXPECT_EQ(BytesToText(face), std::string(32, 'A'));
    face[0] = 0xE9;  // single-byte text stays bytes
    face[1] = 0;
    // The byte comes back unchanged, not converted to UTF-8.
    EXPECT_EQ(BytesToText(face), "\xE9");
}
