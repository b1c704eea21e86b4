/*
 * Checks the entry point helpers on hand-built bytes and fixture tables: the anchor scan over a
 * window, stepping from one structure to the next, measuring a table up to its end-of-table
 * structure, and building a 32-bit entry point whose checksums and fields can be read back.
 */
#include <gtest/gtest.h>

#include "nvx/smbios/EntryPoint.h"
#include "nvx/smbios/testing/Fixture.h"

using namespace nvx::smbios;
using namespace nvx::smbios::testing;

TEST(FindAnchor, OnlyOnParagraphsWithinTheWindow) {
    Bytes window(kScanWindowSize, 0);
    // 0x1008 is not a multiple of 16, so this copy of the anchor is not found.
    std::copy(kAnchor32.begin(), kAnchor32.end(), window.begin() + 0x1008);
    EXPECT_FALSE(FindAnchor(window, kAnchor32));
    std::copy(kAnchor32.begin(), kAnchor32.end(), window.begin() + 0xFFF0);
    EXPECT_EQ(FindAnchor(window, kAnchor32), 0xFFF0u);
    // With anchors at both 0x20 and 0xFFF0, the lower offset is returned.
    std::copy(kAnchor32.begin(), kAnchor32.end(), window.begin() + 0x20);
    EXPECT_EQ(FindAnchor(window, kAnchor32), 0x20u);
    EXPECT_FALSE(FindAnchor(Bytes{'_', 'S', 'M'}, kAnchor32));  // shorter than the anchor
}

TEST(NextStructureOffset, StepsOverFormattedAreaAndStrings) {
    const Bytes table = {1, 5, 0, 0, 0xAA, 'a', 0, 'b', 0, 0,  // two strings
                         2, 4, 1, 0, 0,    0,                  // no strings
                         3, 4, 2, 0, 'x'};                     // runs out
    // Structure 0 has length 5, so its formatted area ends at 5. The strings "a" and "b" end at 8,
    // and the closing zero at 9 puts the next structure at 10.
    EXPECT_EQ(NextStructureOffset(table, 0), 10u);
    // Length 4 and no strings: the two zero bytes at 14 and 15 give 16.
    EXPECT_EQ(NextStructureOffset(table, 10), 16u);
    // The 'x' at 20 is the last byte, so no double zero closes the string set.
    EXPECT_FALSE(NextStructureOffset(table, 16));
    EXPECT_FALSE(NextStructureOffset(table, 100));
    EXPECT_FALSE(NextStructureOffset(Bytes{1, 3, 0, 0, 0, 0}, 0));  // formatted length below the header
    EXPECT_FALSE(NextStructureOffset(Bytes{1}, 0));
}

TEST(MeasureTable, CountsWholeStructuresUpToTheEndOfTable) {
    const Bytes table = NotebookOfTheMaker().Filler(3).Table();
    const auto extent = MeasureTable(table);
    // The notebook's five structures, three fillers and the end-of-table structure.
    EXPECT_EQ(extent.count, 5 + 3 + 1);
    EXPECT_EQ(extent.length, table.size());

    Bytes withTrailer = table;
    withTrailer.insert(withTrailer.end(), {0xC0, 4, 0, 0, 0, 0});  // after type 127: not counted
    EXPECT_EQ(MeasureTable(withTrailer).count, extent.count);

    // The end-of-table structure is a 4-byte header and two zero bytes, so cutting 3 leaves it
    // incomplete and uncounted.
    const Bytes cut(table.begin(), table.end() - 3);  // the end-of-table structure runs out
    EXPECT_EQ(MeasureTable(cut).count, extent.count - 1);
    EXPECT_EQ(MeasureTable(Bytes{}).count, 0);
}

TEST(MakeEntryPoint32, ValidChecksumsAndFields) {
    const Bytes ep = MakeEntryPoint32(3, 5, 0x12345678, {.count = 7, .length = 0x1234, .largest = 0x40});
    ASSERT_EQ(ep.size(), kEntryPoint32Length);
    EXPECT_EQ(Checksum(ep), 0);
    // The intermediate checksum covers the 0x0F bytes from 0x10 on.
    EXPECT_EQ(Checksum(std::span(ep).subspan(0x10, 0x0F)), 0);
    EXPECT_EQ(std::string(ep.begin(), ep.begin() + 4), "_SM_");
    EXPECT_EQ(ep[0x06], 3);
    EXPECT_EQ(ep[0x07], 5);
    EXPECT_EQ(ep[0x16] | ep[0x17] << 8, 0x1234);
    EXPECT_EQ(ep[0x18] | ep[0x19] << 8 | ep[0x1A] << 16 | ep[0x1B] << 24, 0x12345678);
    EXPECT_EQ(ep[0x1C], 7);
}
