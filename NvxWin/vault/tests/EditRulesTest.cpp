// The rules every editor of the comments and the connection options shares: what a whole value
// may be, and the UTF-8 to Vault text conversion.
#include <gtest/gtest.h>

#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/CommentRules.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxwin {
namespace {

TEST(CommentRulesTest, WholeValuesAreRefusedForEachRuleAndPassOtherwise) {
    struct Case {
        CommentField field;
        std::string text;
        const char* refusalContains;  // nullptr: accepted
    } const cases[] = {
        {CommentField::Symptom, "Fan noise [loud]\nafter an hour", nullptr},  // brackets may be pasted
        {CommentField::Symptom, "caf\xc3\xa9", "7-bit"},
        {CommentField::OperatingSystem, "two\nlines", "single line"},
        {CommentField::Other, "see [Problem Description] above", "[Problem Description]"},
        {CommentField::Applications, "Symptom: none", "Symptom:"},
        {CommentField::OperatingSystem, std::string(50, 'x'), nullptr},
        {CommentField::OperatingSystem, std::string(51, 'x'), "longer than 50"},
        // A line break counts as CR LF: 299 characters and one break are 301.
        {CommentField::WhenOccurs, std::string(149, 'a') + "\n" + std::string(150, 'b'), "longer than 300"},
        {CommentField::WhenOccurs, std::string(149, 'a') + "\r\n" + std::string(149, 'b'), nullptr},
    };
    // Each refusal is checked only for containing its fragment, and each acceptance must be an
    // empty string. For the last case, 149 + 2 for the CR LF + 149 = 300 characters, exactly the
    // limit, so it passes.
    for (const Case& c : cases) {
        const std::string refusal = CommentRefusal(c.field, c.text);
        if (c.refusalContains)
            EXPECT_NE(refusal.find(c.refusalContains), std::string::npos) << c.text << " -> " << refusal;
        else
            EXPECT_EQ(refusal, "") << c.text;
    }
    // The second argument decides whether a lone bracket is refused: with true "[" fails, with
    // false it passes.
    EXPECT_FALSE(CommentTextAcceptable("[", true));
    EXPECT_TRUE(CommentTextAcceptable("[", false));
    // A lone LF becomes CR LF, an existing CR LF stays, and a lone CR is left alone.
    EXPECT_EQ(TicketLines("a\nb\r\nc\rd"), "a\r\nb\r\nc\rd");
}

TEST(ConnectionRulesTest, Latin1ConversionTakesWhatTheVaultCanHoldAndRefusesTheRest) {
    std::string latin1 = "unchanged";
    // On success the output is replaced, and each two-byte sequence becomes one byte.
    EXPECT_TRUE(ToLatin1("Jos\xc3\xa9 \xc2\xa3", latin1));
    EXPECT_EQ(latin1, "Jos\xe9 \xa3");
    EXPECT_EQ(FromLatin1(latin1), "Jos\xc3\xa9 \xc2\xa3");
    // Every one of these inputs is refused, and a refusal leaves the output string as it was, so
    // the caller keeps its previous value.
    for (const char* bad : {"\xe2\x82\xac", "\xc3", "\xc3(", "\xff"}) {
        std::string out = "unchanged";
        EXPECT_FALSE(ToLatin1(bad, out)) << bad;
        EXPECT_EQ(out, "unchanged");
    }
    EXPECT_TRUE(PortTextAcceptable("8080"));
    EXPECT_FALSE(PortTextAcceptable("80a"));
    // The port is joined with a colon only when it is not empty; SplitProxy undoes this and gives
    // the host alone when there is no colon.
    EXPECT_EQ(JoinProxy("proxy", ""), "proxy");
    EXPECT_EQ(JoinProxy("proxy", "3128"), "proxy:3128");
    EXPECT_EQ(SplitProxy("proxy:3128").port, "3128");
    EXPECT_EQ(SplitProxy("proxy").host, "proxy");
}

}  // namespace
}  // namespace nvxwin
