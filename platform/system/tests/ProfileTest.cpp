/*
 * Exercises the INI lookups on text and on a file: name matching, quote stripping, first-section
 * and first-key rules, line ends and a NUL, section-free lookup, the buffer limit and the missing
 * file.
 */
#include "nvx/system/Profile.h"

#include <gtest/gtest.h>

#include "nvx/test/TempDir.h"

using nvx::sys::GetPrivateProfileString;
using nvx::sys::ProfileStringFromText;

TEST(Profile, WindowsLookupRules) {
    // [vaultconf] repeats VaultConf in another case, so its keys must stay unseen; use_net appears
    // twice so that the first must win.
    const std::string ini =
        "[General]\r\nName=first\r\n"
        "[VaultConf]\r\n  use_net =  ONYX  \r\nUSE_NET=second\r\nQuoted=\"a b\"\r\nEmpty=\r\n"
        "[vaultconf]\r\nOther=later section is not searched\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"VaultConf", "USE_NET", "ONYX"},    // case-blind, blanks trimmed, first key wins
        {" vaultconf ", "Use_Net", "ONYX"},  // blanks around the asked names
        {"VaultConf", "Quoted", "a b"},      // enclosing quotes dropped
        {"VaultConf", "Empty", ""},          // present but empty: not the default
        {"VaultConf", "Other", "dflt"},      // only the first section of a name counts
        {"General", "Missing", "dflt"},     {"Absent", "Name", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileStringFromText(ini, c.section, c.key, "dflt  "), c.expected)
            << c.section << "/" << c.key;
}

TEST(Profile, LineEndsAndJunk) {
    // Version=4.2 follows a lone CR, and the [x] section lies after the NUL, so only the first
    // lookup finds its key.
    static constexpr char kText[] = "junk\x01\xff no equals\n[Description]\rVersion=4.2\nKey=a\0[x]\nb=c";
    const std::string ini(kText, sizeof kText - 1);  // the NUL inside is part of the text
    EXPECT_EQ(ProfileStringFromText(ini, "Description", "Version", ""), "4.2");
    EXPECT_EQ(ProfileStringFromText(ini, "x", "b", "nul ends the text"), "nul ends the text");
}

TEST(Profile, KeyInAnySection) {
    const std::string ini =
        "; HTTP_PROXY=commented\r\n[GENERAL]\r\nSMTP_SERVER=mail\r\n[WEB]\r\n HTTP_Proxy = proxy:3128 \r\n"
        "[OTHER]\r\nHTTP_PROXY=second\r\nURL=\"http://x/c.json\"\r\n";
    // The commented line and the later [OTHER] line both lose to the first live HTTP_Proxy line,
    // found in [WEB].
    EXPECT_EQ(nvx::sys::ProfileKeyFromText(ini, "HTTP_PROXY", ""), "proxy:3128");
    EXPECT_EQ(nvx::sys::ProfileKeyFromText(ini, "smtp_server", ""), "mail");
    EXPECT_EQ(nvx::sys::ProfileKeyFromText(ini, "URL", ""), "http://x/c.json");
    EXPECT_EQ(nvx::sys::ProfileKeyFromText(ini, "MISSING", "dflt "), "dflt");
}

TEST(Profile, AnswerFitsTheBuffer) {
    const std::string ini = "[s]\nk=" + std::string(400, 'v') + "\n";
    // The default buffer of 300 keeps 299 of the 400 characters; a buffer of 5 keeps four.
    EXPECT_EQ(ProfileStringFromText(ini, "s", "k", "").size(), 299u);
    EXPECT_EQ(ProfileStringFromText(ini, "s", "k", "", 5), "vvvv");
}

TEST(Profile, ReadsFilesAndFallsBackWhenMissing) {
    nvx::test::TempDir dir;
    const auto file = dir.write("Network.ini", "[VaultConf]\nUSE_NET=ONYX\n");
    EXPECT_EQ(GetPrivateProfileString("VaultConf", "USE_NET", "", file.string()), "ONYX");
    // A missing file reads as empty text, so the default answers.
    EXPECT_EQ(GetPrivateProfileString("VaultConf", "USE_NET", "none", (dir / "absent.ini").string()), "none");
}
