// The byte sources: dump files, sysfs-style folders, /dev/mem-like files, the order in which they
// are tried, and the 32-bit presentation of 64-bit entry points.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "nvx/smbios/EntryPoint.h"
#include "nvx/smbios/Source.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/TempDir.h"

using namespace nvx::smbios;
using namespace nvx::smbios::testing;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

// The raw entry point bytes and the table they point to, as Locate reads them.
struct Located {
    Bytes entryPoint;
    Bytes table;
};

// Follows the 32-bit entry point at the start of the window, as the identification code does.
std::optional<Located> Locate(PhysicalMemory& memory) {
    const auto window = memory.ScanWindow();
    if (!window)
        return std::nullopt;
    const auto at = FindAnchor(*window, kAnchor32);
    if (!at)
        return std::nullopt;
    // Copies kEntryPoint32Length bytes from the anchor on, relying on the window holding them all.
    Bytes ep(window->begin() + *at, window->begin() + *at + kEntryPoint32Length);
    if (Checksum(ep) != 0)
        return std::nullopt;
    // The table address is a little-endian dword at 0x18, and the length at 0x16 is a word.
    const std::uint32_t address = ep[0x18] | ep[0x19] << 8 | ep[0x1A] << 16 | ep[0x1B] << 24;
    return Located{ep, memory.Read(address, ep[0x16] | ep[0x17] << 8)};
}

// Paths inside the temporary folder that were never created, so neither system source exists.
SystemPaths Nowhere(const TempDir& dir) {
    return {(dir / "no-sysfs").string(), (dir / "no-mem").string()};
}

// A file laid out like /dev/mem: the entry point in the F segment, the table at 0x000E1000.
std::filesystem::path WriteDevMem(const TempDir& dir, const Fixture& fixture) {
    const std::string dump = fixture.Dump();
    const std::string ep = dump.substr(0, 0x20);
    Bytes epBytes(ep.begin(), ep.end());
    const auto table = fixture.Table();
    // Points the entry point at 0x000E1000, little-endian, where the table is written below.
    epBytes[0x18] = 0x00, epBytes[0x19] = 0x10, epBytes[0x1A] = 0x0E, epBytes[0x1B] = 0;
    // The checksum byte is zeroed first so its old value does not enter the sum that sets it.
    epBytes[0x04] = 0;
    epBytes[0x04] = static_cast<std::uint8_t>(-Checksum(std::span(epBytes).first(kEntryPoint32Length)));
    const auto path = dir / "mem";
    std::ofstream out(path, std::ios::binary);
    // Seeking past the end leaves a gap that reads back as zeros, so only the table and the entry
    // point carry data.
    out.seekp(0xE1000);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    // The entry point goes at offset 0x5A0 of the F segment, which is a multiple of 16, so the
    // paragraph scan can find it.
    out.seekp(0xF0000 + 0x5A0);
    out.write(reinterpret_cast<const char*>(epBytes.data()), 0x20);
    // Writing the last byte below 1 MiB makes the file span the whole F segment, so a full scan
    // window can be read.
    out.seekp(0xFFFFF);
    out.put(0);
    return path;
}

}  // namespace

// The same table must come out of a dump file, a sysfs-style folder and a memory-like file, each
// located through its entry point.
TEST(Sources, DumpFileSysfsFolderAndDevMemGiveTheSameTable) {
    TempDir dir;
    const Fixture fixture = NotebookOfTheMaker();
    const auto table = fixture.Table();
    const auto dump = dir.write("machine.bin", fixture.Dump());
    fixture.WriteSysfs((dir / "sysfs").string());
    const auto mem = WriteDevMem(dir, fixture);

    std::unique_ptr<PhysicalMemory> sources[] = {
        OpenDumpFile(dump.string()), OpenSysfsFolder((dir / "sysfs").string()), OpenDevMem(mem.string())};
    for (auto& memory : sources) {
        SCOPED_TRACE(memory->Describe());
        const auto located = Locate(*memory);
        ASSERT_TRUE(located);
        EXPECT_EQ(located->table, table);
    }
}

TEST(Sources, ConfiguredSourceIsTheOnlyOneTried) {
    TempDir dir;
    NotebookOfTheMaker().WriteSysfs((dir / "sysfs").string());
    const SystemPaths paths{(dir / "sysfs").string(), (dir / "no-mem").string()};

    // A configured source that is missing gives no window, even though the sysfs folder in paths
    // is valid.
    EXPECT_FALSE(OpenSource((dir / "missing.bin").string(), paths)->ScanWindow());
    EXPECT_TRUE(Locate(*OpenSource("", paths)));  // nothing configured: the sysfs tables

    const auto desktop = dir.write("desktop.bin", DesktopOfTheMaker().Dump());
    EXPECT_EQ(Locate(*OpenSource(desktop.string(), paths))->table, DesktopOfTheMaker().Table());
    DesktopOfTheMaker().WriteSysfs((dir / "folder").string());
    // A folder given as the configured source is read in the sysfs layout.
    EXPECT_EQ(Locate(*OpenSource((dir / "folder").string(), paths))->table, DesktopOfTheMaker().Table());

    // With the environment variable set, OpenConfiguredSource reads the file it names.
    ScopedEnv env("NVX_SMBIOS", desktop.string());
    EXPECT_EQ(Locate(*OpenConfiguredSource())->table, DesktopOfTheMaker().Table());
}

TEST(Sources, SysfsThenDevMemThenNothing) {
    TempDir dir;
    const auto mem = WriteDevMem(dir, ForeignMachine());
    SystemPaths paths{(dir / "no-sysfs").string(), mem.string()};
    // Without a sysfs folder, the memory file is used.
    EXPECT_EQ(Locate(*OpenSource("", paths))->table, ForeignMachine().Table());

    // An unreadable sysfs copy (the kernel makes DMI readable by root only) falls through.
    std::filesystem::create_directories(dir / "sysfs");
    // The folder holds an entry point one byte short of 0x20 and no DMI file, so the sysfs source
    // fails and the memory file is used.
    dir.write("sysfs/smbios_entry_point", NotebookOfTheMaker().Dump().substr(0, 0x1F));
    paths.sysfsTables = (dir / "sysfs").string();
    EXPECT_EQ(Locate(*OpenSource("", paths))->table, ForeignMachine().Table());

    // With neither path present, the source gives no scan window at all.
    EXPECT_FALSE(OpenSource("", Nowhere(dir))->ScanWindow());
}

// Nothing waits for a FIFO's writer: every source is opened without blocking and must be a
// regular file, or for the memory device a character device.
TEST(Sources, OnlyRegularFilesOrTheMemoryDeviceAreRead) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "sysfs");
    ASSERT_EQ(::mkfifo((dir / "sysfs/smbios_entry_point").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "sysfs/DMI").c_str(), 0600), 0);

    // The test finishing at all shows that no open waited on a FIFO.
    EXPECT_FALSE(OpenSource("", {(dir / "sysfs").string(), (dir / "fifo").string()})->ScanWindow());
    EXPECT_FALSE(OpenDumpFile((dir / "fifo").string())->ScanWindow());
    EXPECT_FALSE(OpenDumpFile("/dev/zero")->ScanWindow());  // a device is no dump file
    // A directory is not a character device, so it is refused as the memory device.
    EXPECT_FALSE(OpenDevMem(dir.path().string())->ScanWindow());
    EXPECT_TRUE(OpenDevMem("/dev/zero")->ScanWindow());  // the memory device is one
}

TEST(Sources, BrokenInputsGiveNoTableOrShortReads) {
    TempDir dir;
    const auto empty = dir.write("empty.bin", "");
    EXPECT_FALSE(OpenDumpFile(empty.string())->ScanWindow());
    const auto folder = dir / "not-sysfs";
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(OpenSysfsFolder(folder.string())->ScanWindow());

    const std::string dump = NotebookOfTheMaker().Dump();
    const auto cut = dir.write("cut.bin", dump.substr(0, 0x40));
    auto memory = OpenDumpFile(cut.string());
    // A read past the end of a 0x40-byte file is cut to the 0x20 bytes that lie in it.
    EXPECT_EQ(memory->Read(0x20, 0x1000).size(), 0x20u);
    EXPECT_TRUE(memory->Read(0x1000, 16).empty());
    // The address plus the count would overflow 64 bits, and the read comes back empty.
    EXPECT_TRUE(memory->Read(~0ull - 4, 16).empty());
}

TEST(EntryPoint64, PresentedThroughAnEquivalent32BitEntryPoint) {
    TempDir dir;
    const Fixture fixture = NotebookOfTheMaker().Filler(2);
    const auto table = fixture.Table();
    const auto dump = dir.write("sm3.bin", fixture.Dump({.entryPoint64 = true}));
    fixture.WriteSysfs((dir / "sysfs").string(), {.entryPoint64 = true});

    std::unique_ptr<PhysicalMemory> sources[] = {OpenDumpFile(dump.string()),
                                                 OpenSysfsFolder((dir / "sysfs").string())};
    for (auto& memory : sources) {
        SCOPED_TRACE(memory->Describe());
        // Both sources build a 32-bit entry point from the 64-bit one and say so in their
        // description.
        EXPECT_NE(memory->Describe().find("64-bit entry point presented as 32-bit"), std::string::npos);
        const auto located = Locate(*memory);
        ASSERT_TRUE(located);
        EXPECT_EQ(located->table, table);
        // A 64-bit entry point has no structure count, so the built one must count all 5 + 2 + 1
        // structures.
        EXPECT_EQ(located->entryPoint[0x1C], 5 + 2 + 1);  // every structure and the end of table
        // The fixture's default major version is 2.
        EXPECT_EQ(located->entryPoint[0x06], 2);          // the version carried over
    }

    // A bad 64-bit checksum is left alone: no 32-bit entry point appears.
    const auto bad = dir.write("bad.bin", fixture.Dump({.entryPoint64 = true, .badChecksum = true}));
    EXPECT_FALSE(Locate(*OpenDumpFile(bad.string())));
}

TEST(EntryPoint64, RealDumpCutShortCountsTheWholeStructures) {
    const char* folder = std::getenv("NVX_SMBIOS_REAL_DUMPS");
    if (!folder || !*folder)
        GTEST_SKIP() << "real dumps not present";
    const std::string path = std::string(folder) + "/Beelink-EQ12.dmi";
    auto memory = OpenDumpFile(path);
    const auto located = Locate(*memory);
    ASSERT_TRUE(located);
    const auto extent = MeasureTable(located->table);
    EXPECT_GT(extent.count, 10);
    // The 32-bit count is a little-endian word at 0x1C and must equal the whole structures
    // measured in the table.
    EXPECT_EQ(located->entryPoint[0x1C] | located->entryPoint[0x1D] << 8, extent.count);
    // The measured length must fit in the bytes after the first 0x20 of a 4323-byte bound.
    EXPECT_LE(extent.length, 4323u - 0x20);
}
