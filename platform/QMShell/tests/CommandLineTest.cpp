/*
 * Checks that ParseCommandLine splits a DOS command line into words and at most one output
 * redirection. Each case's text is parsed, then its words, whether it has an output, and that
 * output's file and append flag are compared. The cases show that quotes join and strip, that
 * shell characters pass through as plain words, that a later redirection replaces an earlier one,
 * and that an unterminated quote ends at the end of the text. The second loop lists redirection
 * targets the parser must refuse.
 */
#include <gtest/gtest.h>

#include "nvx/qmshell/CommandLine.h"

using nvx::qmshell::ParseCommandLine;

TEST(CommandLine, WordsQuotesAndRedirection) {
    using Words = std::vector<std::string>;
    const struct {
        const char* text;
        Words arguments;
        const char* output;  // null: none
        // Compared only when `output` is set.
        bool append;
    } cases[] = {
        {"", {}, nullptr, false},
        {"  -P0\t ", {"-P0"}, nullptr, false},
        {"-DS -P1>_nvxw.$$$", {"-DS", "-P1"}, "_nvxw.$$$", false},
        {"-Ds -P2>_nvxw.$$$", {"-Ds", "-P2"}, "_nvxw.$$$", false},
        {"-b > _nvxw.$$$", {"-b"}, "_nvxw.$$$", false},
        {"-s>_nvxw.$$$", {"-s"}, "_nvxw.$$$", false},
        {">out a", {"a"}, "out", false},
        {"a >> log", {"a"}, "log", true},
        {"a>first >second", {"a"}, "second", false},
        {"\"a b\" c\"d e\"f", {"a b", "cd ef"}, nullptr, false},
        {"\"\" x", {"", "x"}, nullptr, false},
        {"\"x>y\" > \"my file\"", {"x>y"}, "my file", false},
        {"hi; touch x | cat `id` $(id)", {"hi;", "touch", "x", "|", "cat", "`id`", "$(id)"}, nullptr, false},
        {"\"unterminated quote", {"unterminated quote"}, nullptr, false},
    };
    for (const auto& c : cases) {
        const auto line = ParseCommandLine(c.text);
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(line->arguments, c.arguments) << c.text;
        // An ASSERT failure returns from the whole test, so a wrong presence ends the loop before
        // `line->output` could be dereferenced while empty.
        ASSERT_EQ(line->output.has_value(), c.output != nullptr) << c.text;
        if (c.output) {
            EXPECT_EQ(line->output->file, c.output) << c.text;
            EXPECT_EQ(line->output->append, c.append) << c.text;
        }
    }
    // Only plain names of the current directory: nothing absolute, no folder, no way up.
    for (const char* refused : {"a >", "a > >b", "a >\"\"", "a > /etc/passwd", "a>../x", "a >> sub/log",
                                "a > .", "a > ..", "a >\"/tmp/x\"", "a>..\\../x/y"})
        EXPECT_FALSE(ParseCommandLine(refused)) << refused;
}
