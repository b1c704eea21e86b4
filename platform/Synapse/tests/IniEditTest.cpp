/*
 * Checks the INI edits on raw text: a matching key line is rewritten as key=value, every other
 * byte stays, and a missing key or section is added with the text's own line end, or CRLF when
 * there is none.
 */
#include "nvx/synapse/IniEdit.h"

#include <gtest/gtest.h>

using namespace nvx::synapse;

TEST(IniEdit, KeyInAnySection) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        // the key line changes wherever it stands; the rest stays byte for byte
        {"[BIOS]\r\n; NewVersion=comment\r\n  newversion = old \r\nOther=1\r\n",
         "[BIOS]\r\n; NewVersion=comment\r\nnewversion=QX.2\r\nOther=1\r\n"},
        {"[A]\nx=1\n[B]\nNewVersion=1\nNewVersion=2", "[A]\nx=1\n[B]\nNewVersion=QX.2\nNewVersion=QX.2"},
        // added at the end, with the text's own line end
        {"[BIOS]\nOther=1", "[BIOS]\nOther=1\nNewVersion=QX.2\n"},
        {"[BIOS]\r\n", "[BIOS]\r\nNewVersion=QX.2\r\n"},
        {"", "[BIOS]\r\nNewVersion=QX.2\r\n"},
    };
    // Key names match whatever their case or the spaces around them, comment lines are skipped,
    // and every match is changed. Empty text gets a [BIOS] header first.
    for (const auto& c : cases)
        EXPECT_EQ(SetKeyInAnySection(c.text, "NewVersion", "QX.2", "BIOS"), c.expected) << c.text;
    // SetExistingKey can set an empty value, and it leaves the text unchanged when the key is
    // absent.
    EXPECT_EQ(SetExistingKey("[G]\r\nHTTP_PROXY=p:1\r\n", "HTTP_PROXY", ""), "[G]\r\nHTTP_PROXY=\r\n");
    EXPECT_EQ(SetExistingKey("[G]\r\n", "HTTP_PROXY", ""), "[G]\r\n");
}

TEST(IniEdit, KeyInItsSection) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[Other]\r\nVersion=9\r\n[description]\r\nName=QM\r\nVersion = 4.1\r\n[Next]\r\nVersion=8\r\n",
         "[Other]\r\nVersion=9\r\n[description]\r\nName=QM\r\nVersion=4.2\r\n[Next]\r\nVersion=8\r\n"},
        {"[Description]\r\nName=QM\r\n", "[Description]\r\nVersion=4.2\r\nName=QM\r\n"},
        {"[Description]", "[Description]\r\nVersion=4.2\r\n"},
        {"[Other]\nVersion=9", "[Other]\nVersion=9\n[Description]\nVersion=4.2\n"},
        {"", "[Description]\r\nVersion=4.2\r\n"},
    };
    // Section names match whatever their case, and only that section's key changes. A missing key
    // goes right after the header, and a missing section goes at the end.
    for (const auto& c : cases)
        EXPECT_EQ(SetKeyInSection(c.text, "Description", "Version", "4.2"), c.expected) << c.text;
}
