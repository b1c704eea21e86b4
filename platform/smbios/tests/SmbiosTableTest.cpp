// Finding the table through the entry point, walking it and fetching strings, on good and on
// hostile bytes.
#include <gtest/gtest.h>

#include "nvx/smbios/testing/TableOf.h"

using namespace nvx::smbios;
using namespace nvx::smbios::testing;

namespace {

// A scan window with the entry point of `dump` at `offset`, the table at the address it names.
bool FoundWithEntryPointAt(const std::string& dump, std::size_t offset,
                           Bytes window = Bytes(kScanWindowSize)) {
    window.resize(kScanWindowSize);
    const Bytes image(dump.begin(), dump.end());
    std::copy(image.begin(),
              image.begin() + std::min<std::size_t>(kEntryPoint32Length, kScanWindowSize - offset),
              window.begin() + offset);
    MemoryImage memory(window, 0, image, "test");
    SmbiosTable table(memory);
    return table.FindStructure(0);
}

}  // namespace

TEST(SmbiosTable, EntryPointScan) {
    const std::string dump = ForeignMachine().Dump();
    EXPECT_TRUE(FoundWithEntryPointAt(dump, 0));
    EXPECT_TRUE(FoundWithEntryPointAt(dump, 0xFFC0));
    EXPECT_FALSE(FoundWithEntryPointAt(dump, 0x1008));  // not on a paragraph
    // At the last paragraph only 15 bytes of the entry point lie in the window: never read past it.
    EXPECT_FALSE(FoundWithEntryPointAt(dump, 0xFFF0));

    // The first anchor decides, even when its checksum is bad.
    Bytes window(kScanWindowSize);
    const std::string bad = ForeignMachine().Dump({.badChecksum = true});
    std::copy(bad.begin(), bad.begin() + 0x1F, window.begin() + 0x100);
    EXPECT_FALSE(FoundWithEntryPointAt(dump, 0x200, window));
    EXPECT_FALSE(TableOf(bad).table.Present());

    // A length byte of 0x1E is refused whatever the checksum.
    Bytes shortEp(dump.begin(), dump.end());
    shortEp[0x05] = 0x1E;
    shortEp[0x04] = 0;
    shortEp[0x04] = static_cast<std::uint8_t>(-Checksum(std::span(shortEp).first(0x1E)));
    EXPECT_FALSE(TableOf(std::string(shortEp.begin(), shortEp.end())).table.Present());

    MemoryImage empty(Bytes{}, 0, Bytes{}, "nothing");
    NoMemory none("none");
    EXPECT_FALSE(SmbiosTable(empty).FindStructure(0));
    SmbiosTable absent(none);
    EXPECT_FALSE(absent.FindStructure(0));
    EXPECT_FALSE(absent.NextStructure(0));
    EXPECT_EQ(absent.ByteAt(0), 0);
    EXPECT_EQ(absent.WordAt(0), 0);
    EXPECT_FALSE(absent.StringAt(1));
}

TEST(SmbiosTable, WalkWithinTheStructureCount) {
    Fixture f = ForeignMachine();  // 0, 1, 4, then 127
    f.Add(Structure{.type = 0x80, .fields = {0, 0, 0x2A}});
    TableOf all(f);
    EXPECT_TRUE(all.table.FindStructure(0));
    EXPECT_EQ(all.table.ByteAt(0), 0);
    EXPECT_TRUE(all.table.FindStructure(0x80));  // the last counted structure before the end
    EXPECT_EQ(all.table.ByteAt(6), 0x2A);
    EXPECT_EQ(all.table.WordAt(5), 0x2A00);
    EXPECT_TRUE(all.table.FindStructure(127));
    EXPECT_FALSE(all.table.FindStructure(0x99));

    // A structure beyond the stated count is not found, though it is in the table.
    TableOf counted(f.Dump({.count = 3}));
    EXPECT_TRUE(counted.table.FindStructure(4));
    EXPECT_FALSE(counted.table.FindStructure(0x80));
    EXPECT_FALSE(counted.table.NextStructure(0x80));

    // Every search starts again at the first structure.
    Fixture twice = ForeignMachine();
    twice.Add(Structure{.type = 4, .fields = {0xEE}});
    TableOf second(twice);
    EXPECT_TRUE(second.table.FindStructure(4));
    EXPECT_NE(second.table.ByteAt(4), 0xEE);
    EXPECT_TRUE(second.table.NextStructure(4));
    EXPECT_EQ(second.table.ByteAt(4), 0xEE);
    EXPECT_TRUE(second.table.FindStructure(4));
    EXPECT_NE(second.table.ByteAt(4), 0xEE);
}

TEST(SmbiosTable, Strings) {
    Fixture f;
    f.Add(Structure{.type = 0x90, .fields = {1}});  // no strings: two zero bytes
    f.Add(Structure{.type = 0x91, .fields = {1}, .strings = {"one", "two"}});
    TableOf t(f);
    ASSERT_TRUE(t.table.FindStructure(0x90));
    EXPECT_FALSE(t.table.StringAt(1));
    ASSERT_TRUE(t.table.FindStructure(0x91));  // stepped over the structure without strings
    EXPECT_FALSE(t.table.StringAt(0));
    EXPECT_EQ(t.table.StringAt(1), "one");
    EXPECT_EQ(t.table.StringAt(2), "two");
    EXPECT_FALSE(t.table.StringAt(3));
    EXPECT_FALSE(t.table.StringAt(255));
}

TEST(SmbiosTable, NeverReadsPastTheSuppliedBytes) {
    const Fixture f = NotebookOfTheMaker();
    const std::size_t full = f.Table().size();

    // A count far beyond the table: the walk ends where the bytes end.
    TableOf overCounted(f.Dump({.count = 0xFFFF}));
    EXPECT_TRUE(overCounted.table.FindStructure(0x80));
    EXPECT_FALSE(overCounted.table.FindStructure(0x99));

    // The table cut inside the last string set: what runs out is not there.
    for (std::size_t cut : {full - 3, full - 6, std::size_t{10}, std::size_t{3}, std::size_t{0}}) {
        SCOPED_TRACE(cut);
        TableOf truncated(f.Dump({.cutTableAt = cut}));
        EXPECT_FALSE(truncated.table.FindStructure(127));
        (void)truncated.table.FindStructure(0);
        (void)truncated.table.StringAt(1);
        (void)truncated.table.WordAt(0x16);
    }
    // A stated length shorter than the table: only length + 1 bytes are read. The BIOS structure
    // takes 61 bytes with its strings.
    TableOf shortLength(f.Dump({.length = 61}));
    EXPECT_TRUE(shortLength.table.FindStructure(0));
    EXPECT_EQ(shortLength.table.Bytes().size(), 62u);
    EXPECT_FALSE(shortLength.table.FindStructure(1));
    EXPECT_FALSE(TableOf(f.Dump({.length = 59})).table.FindStructure(0));

    // A string that runs to the end of the table without its terminator.
    std::string unterminated(f.Dump().substr(0, 0x20 + 0x18) + "Vendor");
    TableOf open(unterminated);
    EXPECT_FALSE(open.table.FindStructure(0));
    EXPECT_FALSE(open.table.StringAt(1));

    // A formatted length below the header ends the walk there.
    Fixture broken = ForeignMachine();
    broken.Find(4)->length = 2;
    TableOf b(broken);
    EXPECT_TRUE(b.table.FindStructure(1));
    EXPECT_FALSE(b.table.FindStructure(4));
    EXPECT_FALSE(b.table.FindStructure(127));
    broken.Find(0)->length = 0;
    EXPECT_FALSE(TableOf(broken).table.FindStructure(0));
}
