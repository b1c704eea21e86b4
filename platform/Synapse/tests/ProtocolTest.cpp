/*
 * Checks the one-line text protocol: EncodeLine turns a Message, a verb and its arguments, into
 * one line ending in a newline, percent-encoding whatever could break it; DecodeLine takes such a
 * line without its newline and refuses anything malformed; LineReader gathers text fed in
 * arbitrary pieces and hands it back line by line, cutting off any line longer than
 * kMaxLineLength.
 */
#include "nvx/synapse/Protocol.h"

#include <gtest/gtest.h>

using namespace nvx::synapse;

TEST(Protocol, MessagesSurviveTheLine) {
    // Arguments with spaces, CR, LF, tabs, percent signs, bytes that are not valid UTF-8, empty or
    // blank arguments, and no arguments at all must each come back exactly.
    const Message cases[] = {
        {"finished", {"0", "QX.M1.14>1048576"}},
        {"finished", {"0", "/opt/nvx/nvx-install-package \"/tmp/nvx package.x1\""}},
        {"finished", {"-1", "line one\r\nline two\twith tab %41 and 100%"}},
        {"finished", {"2", ""}},
        {"query", {""}},
        {"StartDownload", {}},
        {"finished",
         {"-1",
          "Fran\xC3\xA7"
          "ais \xFF\x7F\x01"}},
        {"Init", {"", "", " "}},
    };
    for (const auto& message : cases) {
        const std::string line = EncodeLine(message);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 1) << line;  // one line, whatever the text
        const auto decoded = DecodeLine(line.substr(0, line.size() - 1));
        ASSERT_TRUE(decoded) << line;
        EXPECT_EQ(*decoded, message) << line;
    }
    // A space becomes %20 and a percent sign %25.
    EXPECT_EQ(EncodeLine({"finished", {"-1", "a b%"}}), "finished -1 a%20b%25\n");
}

TEST(Protocol, MalformedLinesAreRefused) {
    const char* bad[] = {"",
                         " leading",
                         "verb1 x",
                         "finished 0 %",
                         "finished 0 %4",
                         "finished 0 %zz",
                         "finished 0 tab\there",
                         "progress 5\r\r"};
    for (const char* line : bad) EXPECT_FALSE(DecodeLine(line)) << line;
    EXPECT_TRUE(DecodeLine("progress 5\r"));  // a CR before the line end is tolerated
    EXPECT_FALSE(DecodeLine("query " + std::string(kMaxLineLength, 'a')));
}

// progress 1 and 0 with its newline join into one line, while finished 0 x waits because no
// newline has come yet.
TEST(Protocol, ReaderJoinsPiecesAndDropsRunawayLines) {
    LineReader reader;
    reader.Feed("progress 1");
    EXPECT_FALSE(reader.NextLine());
    reader.Feed("0\nfinished 0 x");
    EXPECT_EQ(reader.NextLine(), "progress 10");
    EXPECT_FALSE(reader.NextLine());
    reader.Feed(std::string(kMaxLineLength + 10, 'y'));
    reader.Feed("tail\nprogress 20\n");
    EXPECT_TRUE(reader.Overflowed());
    // The runaway line comes out cut off, still a line of its own that no decoder takes; what
    // follows survives.
    const auto runaway = reader.NextLine();
    ASSERT_TRUE(runaway);
    EXPECT_EQ(runaway->size(), kMaxLineLength + 1);
    EXPECT_FALSE(DecodeLine(*runaway));
    EXPECT_EQ(reader.NextLine(), "progress 20");
    EXPECT_FALSE(reader.NextLine());
}
