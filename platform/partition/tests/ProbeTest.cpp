// The real libblkid over disk images made by sfdisk and mkfs.fat.
#include <gtest/gtest.h>

#include "nvx/partition/Probe.h"
#include "nvx/partition/testing/DiskImage.h"
#include "nvx/test/TempDir.h"

using namespace nvx::partition;
using namespace nvx::partition::test;
using nvx::test::TempDir;

namespace {

// Byte offset of the n-th 8 MiB partition, laid out back to back from sector 2048. For example,
// OffsetOf(3) = (2048 + 2 * 16384) * 512 = 17825792.
std::uint64_t OffsetOf(int partition) {
    return (kFirstSector + std::uint64_t(partition - 1) * kPartitionSectors) * 512;
}

}  // namespace

TEST(Probe, LabelBeforeTypeAndTheirPlaces) {
    TempDir dir;
    const auto image = dir / "disk.img";
    // Only partition 3 matches by label and only partition 2 matches by type 0x12. DATA (0x0c) and
    // the blank 0x83 match neither rule.
    MakeDiskImage(image, {{0x0c, "DATA"}, {0x12, std::nullopt}, {0x0c, "QMVAULT"}, {0x83, std::nullopt}});

    const auto found = FindCandidates({image.string()}, "QMVAULT");
    // Label matches come before type matches, whatever the partition order.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found[0].byLabel);
    EXPECT_EQ(found[0].number, 3);
    EXPECT_EQ(found[0].label, "QMVAULT");
    EXPECT_EQ(found[0].offset, OffsetOf(3));
    EXPECT_EQ(found[0].size, std::uint64_t{kPartitionSectors} * 512);
    EXPECT_EQ(found[0].source, image.string());  // an image has no partition devices
    // An image has no partition device, so its candidates carry device number 0.
    EXPECT_EQ(found[0].devno, 0u);

    EXPECT_FALSE(found[1].byLabel);
    EXPECT_EQ(found[1].number, 2);
    EXPECT_EQ(found[1].mbrType, 0x12);
    EXPECT_EQ(found[1].offset, OffsetOf(2));
    EXPECT_EQ(found[1].Describe(), image.string() + " partition 2 (no label, type 0x12)");
}

TEST(Probe, LabelIgnoresCaseAndTypeKeepsItsLabel) {
    TempDir dir;
    const auto image = dir / "disk.img";
    // DIAGS has type 0x12, so it is a type match that still reports its own label.
    MakeDiskImage(image, {{0x12, "DIAGS"}, {0x0c, "QmVault"}});

    // The label comparison ignores case: "qmvault" finds "QmVault".
    const auto found = FindCandidates({image.string()}, "qmvault");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].number, 2);
    EXPECT_TRUE(found[0].byLabel);
    EXPECT_EQ(found[1].number, 1);
    EXPECT_EQ(found[1].label, "DIAGS");
    EXPECT_FALSE(found[1].byLabel);
}

TEST(Probe, WholeDiskFileSystemWithoutTable) {
    TempDir dir;
    const auto image = dir / "floppy.img";
    MakeDiskImage(image, {}, "QMVAULT");
    const auto found = FindCandidates({image.string()}, "QMVAULT");
    ASSERT_EQ(found.size(), 1u);
    // A file system with no table is reported as partition 0 at offset 0, with size 0.
    EXPECT_EQ(found[0].number, 0);
    EXPECT_EQ(found[0].offset, 0u);
    EXPECT_EQ(found[0].size, 0u);
}

TEST(Probe, NothingMatchesAndUnreadableDisksAreNamed) {
    TempDir dir;
    const auto image = dir / "disk.img";
    MakeDiskImage(image, {{0x0c, "DATA"}, {0x07, std::nullopt}});
    std::vector<std::string> skipped;
    const auto missing = (dir / "absent.img").string();
    // The missing disk does not stop the search. It is listed in skipped with its system error
    // text, while the readable image yields no candidates.
    EXPECT_TRUE(FindCandidates({image.string(), missing}, "QMVAULT", &skipped).empty());
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0], missing + ": No such file or directory");
}

TEST(Probe, DisksInTheirOrder) {
    TempDir dir;
    MakeDiskImage(dir / "b.img", {{0x0c, "QMVAULT"}});
    MakeDiskImage(dir / "a.img", {{0x12, "QMVAULT"}});
    // Results follow the order in which the disks were given, not their file names.
    const auto found = FindCandidates({(dir / "b.img").string(), (dir / "a.img").string()}, "QMVAULT");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].disk, (dir / "b.img").string());
    EXPECT_EQ(found[1].disk, (dir / "a.img").string());
}

TEST(Probe, WholeDisksOfThisMachineLeaveOutPartitions) {
    for (const auto& disk : WholeDisks()) {
        // Drops the five-character "/dev/" prefix to get the sysfs name. A partition would have a
        // "partition" file under /sys/class/block/<name>.
        const auto name = disk.substr(5);
        EXPECT_FALSE(std::filesystem::exists("/sys/class/block/" + name + "/partition")) << disk;
        EXPECT_FALSE(name.starts_with("ram") || name.starts_with("zram")) << disk;
    }
}
