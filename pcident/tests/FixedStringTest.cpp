/*
 * Checks FixedString, a text buffer capped at 255 characters. Construction and append cut the text
 * at the cap and keep a terminating zero after it. Assigning an empty optional fails and leaves
 * the old text. The test also covers upper-casing, finding, the setters and copying.
 */
#include <gtest/gtest.h>

#include <string>

#include "pcident/FixedString.h"

using pcident::FixedString;

TEST(FixedString, HoldsAtMost255Characters) {
    const std::string longText(400, 'a');
    FixedString text(longText);
    EXPECT_EQ(text.length(), 255u);
    text.append("more");
    EXPECT_EQ(text.length(), 255u);
    // assign reports success with true for a value; the nullopt call below returns false and keeps
    // "ab".
    EXPECT_TRUE(text.assign(std::string_view("ab")));
    EXPECT_EQ(text.view(), "ab");
    EXPECT_FALSE(text.assign(std::nullopt));
    EXPECT_EQ(text.view(), "ab");
    text.append(longText);
    EXPECT_EQ(text.length(), 255u);
    EXPECT_EQ(text.c_str()[255], 0);
}

TEST(FixedString, UppercaseFindAndSetters) {
    FixedString text("quorvan-Miradex 1.2 \xe9");
    // Only ASCII letters are upper-cased; the byte above 0x7F at the end is left as it is.
    text.uppercase();
    EXPECT_EQ(text.view(), "QUORVAN-MIRADEX 1.2 \xe9");
    EXPECT_EQ(text.find("MIRADEX"), 8u);
    EXPECT_EQ(text.find(""), 0u);
    EXPECT_FALSE(text.find("QUARTZ"));
    EXPECT_EQ(text.findAfter(1, "QUORVAN"), std::nullopt);
    // findAfter searches from the given position, so a match starting exactly there is still
    // found, while one before it is not.
    EXPECT_EQ(text.findAfter(8, "MIRADEX"), 8u);

    EXPECT_FALSE(text.setCharacter(0));
    EXPECT_TRUE(text.setCharacter('M'));
    EXPECT_EQ(text.view(), "M");
    text.setNumber(65535);
    EXPECT_EQ(text.view(), "65535");

    // The copy owns its own characters, so appending to it leaves the source unchanged.
    FixedString copy(text);
    copy.append("x");
    EXPECT_EQ(text.view(), "65535");
    EXPECT_EQ(copy.view(), "65535x");
}
