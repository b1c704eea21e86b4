// Discovery through the real libblkid (disk images) and the real libmount (mount tables), with
// the mount itself behind the recording mounter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "nvx/partition/MountTable.h"
#include "nvx/partition/VaultDiscovery.h"
#include "nvx/partition/testing/DiskImage.h"
#include "nvx/partition/testing/RecordingMounter.h"
#include "nvx/test/TempDir.h"

using namespace nvx::partition;
using namespace nvx::partition::test;
using nvx::test::TempDir;
using testing::HasSubstr;

namespace {

// Each test gets a fresh temporary folder, a recording mounter shared with the code under test,
// and a log that gathers every line discovery reports. Log() joins those lines so that assertions
// can search them as one text.
struct Discovery : testing::Test {
    TempDir dir;
    std::shared_ptr<RecordingMounter> mounter = std::make_shared<RecordingMounter>();
    std::vector<std::string> log;
    // The lambda captures this. The AutoVault test clears the stored copy with SetAutoLog(nullptr)
    // before the fixture is destroyed.
    LogLine logLine = [this](const std::string& line) { log.push_back(line); };

    DiscoveryOptions Options(const std::vector<std::string>& disks, const std::string& mountinfo = "") {
        DiscoveryOptions options;
        options.disks = disks;
        // An empty mountinfo argument means a fresh, empty table in the temporary folder, so
        // discovery sees nothing mounted.
        options.mountinfo = mountinfo.empty() ? dir.write("mountinfo", "").string() : mountinfo;
        // The mount folder lives inside the temporary folder. Tests check its mode and that
        // nothing is left in it.
        options.mountFolder = (dir / "run-nvxwin").string();
        return options;
    }
    std::string Log() const {
        std::string text;
        for (const auto& line : log) text += line + "\n";
        return text;
    }
};

// Builds one mountinfo line: mount ID, parent ID, major:minor, root, mount point, options, the "-"
// separator, then type, source and super options. MountinfoLine("8:3", "/mnt/x", "/dev/sda3")
// gives "36 25 8:3 / /mnt/x rw,nosuid,nodev - vfat /dev/sda3 rw,fmask=0022".
std::string MountinfoLine(const std::string& devno, const std::string& target, const std::string& source,
                          const std::string& type = "vfat") {
    return "36 25 " + devno + " / " + target + " rw,nosuid,nodev - " + type + " " + source +
           " rw,fmask=0022\n";
}

}  // namespace

TEST_F(Discovery, MountsThePartitionPrivatelyAndUnmountsAtTheEnd) {
    const auto image = (dir / "disk.img").string();
    MakeDiskImage(image, {{0x0c, "DATA"}, {0x0c, "QMVAULT"}});
    auto found = DiscoverVault(Options({image}), mounter, logLine);
    ASSERT_TRUE(found) << Log();

    // The private mount point is vault.<pid> inside the mount folder.
    const std::string target = (dir / "run-nvxwin").string() + "/vault." + std::to_string(::getpid());
    EXPECT_EQ(found->folder(), target);
    ASSERT_EQ(mounter->mounted.size(), 1u);
    EXPECT_EQ(mounter->mounted[0].number, 2);
    // Partition 2 starts right after partition 1: (2048 + 16384) * 512 = 9437184 bytes.
    EXPECT_EQ(mounter->mounted[0].offset, (kFirstSector + kPartitionSectors) * 512ull);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "run-nvxwin").c_str(), &info), 0);
    // The mount folder is created so that only its owner can use it (mode 0700).
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_THAT(Log(), HasSubstr("vault: using " + image +
                                 " partition 2 (label QMVAULT, type 0x0c), found by its label"));
    EXPECT_THAT(Log(), HasSubstr("vault: mounted " + image + " at " + target));

    // Destroying the result unmounts the partition and removes the mount point that was made for
    // it.
    found.reset();
    EXPECT_EQ(mounter->unmounted, std::vector<std::string>{target});
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(Discovery, SeveralCandidatesTheFirstByLabelAndTheLogSaysWhich) {
    const auto first = (dir / "a.img").string(), second = (dir / "b.img").string();
    // A 0x12 partition with no file system is a match by type only. It is reported after the label
    // match, even though its disk is listed first.
    MakeDiskImage(first, {{0x12, std::nullopt}});
    MakeDiskImage(second, {{0x0c, "QMVAULT"}});
    auto found = DiscoverVault(Options({first, second}), mounter, logLine);
    ASSERT_TRUE(found);
    ASSERT_EQ(mounter->mounted.size(), 1u);
    EXPECT_EQ(mounter->mounted[0].disk, second);
    EXPECT_THAT(Log(), HasSubstr("vault: using " + second +
                                 " partition 1 (label QMVAULT, type 0x0c), found by its "
                                 "label; also found " +
                                 first + " partition 1 (no label, type 0x12)"));
}

TEST_F(Discovery, NothingFoundOrNotMountableIsLoggedWithTheReason) {
    const auto image = (dir / "disk.img").string();
    MakeDiskImage(image, {{0x0c, "DATA"}});
    // A FAT partition labelled DATA with type 0x0c matches neither rule, so nothing is returned
    // and the log names both rules.
    EXPECT_FALSE(DiscoverVault(Options({image}), mounter, logLine));
    EXPECT_THAT(Log(), HasSubstr("vault: no utility partition (a FAT file system labelled QMVAULT or an MBR "
                                 "partition of type 0x12) on " +
                                 image));

    // Rewrites the same image. This time the mount fails, and the mount point made for it must be
    // removed again.
    MakeDiskImage(image, {{0x12, "QMVAULT"}});
    mounter->failWith = "wrong fs type, bad option, bad superblock on /dev/loop0";
    EXPECT_FALSE(DiscoverVault(Options({image}), mounter, logLine));
    EXPECT_THAT(Log(), HasSubstr("cannot mount " + image + " at "));
    EXPECT_THAT(Log(), HasSubstr("wrong fs type"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "run-nvxwin"));  // no mount point left behind
}

TEST_F(Discovery, RefusesAMountFolderOthersCanWrite) {
    const auto image = (dir / "disk.img").string();
    MakeDiskImage(image, {{0x12, "QMVAULT"}});
    std::filesystem::create_directory(dir / "run-nvxwin");
    ::chmod((dir / "run-nvxwin").c_str(), 0777);
    EXPECT_FALSE(DiscoverVault(Options({image}), mounter, logLine));
    EXPECT_TRUE(mounter->mounted.empty());
    EXPECT_THAT(Log(), HasSubstr("not a private folder of ours"));
}

TEST_F(Discovery, UsesWhereItIsMountedAlready) {
    const auto image = (dir / "floppy.img").string();
    MakeDiskImage(image, {}, "QMVAULT");
    // The image has no table and is already mounted from its own path. Its candidate has no device
    // number, so the match must come from the source.
    const auto mountinfo = dir.write(
        "mountinfo", MountinfoLine("8:1", "/", "/dev/sda1") + MountinfoLine("7:0", "/media/QMVAULT", image));
    auto found = DiscoverVault(Options({image}, mountinfo.string()), mounter, logLine);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder(), "/media/QMVAULT");
    EXPECT_TRUE(mounter->mounted.empty());
    found.reset();
    // A mount that was found in the table is left in place when the result is destroyed.
    EXPECT_TRUE(mounter->unmounted.empty());  // not ours to unmount
}

TEST_F(Discovery, MountTableMatchesAPartitionByItsDeviceNumber) {
    const auto mountinfo =
        dir.write("mountinfo", MountinfoLine("8:1", "/", "/dev/sda1") +
                                   MountinfoLine("8:3", "/mnt/vault\\040one", "/dev/sda3"));
    Candidate partition;
    partition.disk = "/dev/sda";
    partition.source = "/dev/sda3";
    partition.devno = makedev(8, 3);
    // Mountinfo writes a space as \040. FindMountPoint returns the path with it decoded.
    EXPECT_EQ(FindMountPoint(partition, mountinfo.string()), "/mnt/vault one");
    partition.source = "/dev/sda4";
    partition.devno = makedev(8, 4);
    // Neither 8:4 nor /dev/sda4 appears in the table. A table path that does not exist also gives
    // nullopt.
    EXPECT_EQ(FindMountPoint(partition, mountinfo.string()), std::nullopt);
    EXPECT_EQ(FindMountPoint(partition, (dir / "absent").string()), std::nullopt);
}

// Mounted through FUSE the partition's file system has an anonymous device number; the mount's
// source still names the partition.
TEST_F(Discovery, MountTableMatchesAFuseMountByItsSource) {
    const auto mountinfo =
        dir.write("mountinfo", MountinfoLine("8:1", "/", "/dev/sda1") +
                                   MountinfoLine("0:52", "/media/QMVAULT", "/dev/sda3", "fuseblk"));
    Candidate partition;
    partition.disk = "/dev/sda";
    partition.source = "/dev/sda3";
    partition.devno = makedev(8, 3);
    EXPECT_EQ(FindMountPoint(partition, mountinfo.string()), "/media/QMVAULT");
    partition.source = "/dev/sda4";
    partition.devno = makedev(8, 4);
    // With /dev/sda4 and 8:4, neither the device number nor the source matches the FUSE line.
    EXPECT_EQ(FindMountPoint(partition, mountinfo.string()), std::nullopt);
}

TEST_F(Discovery, AutoVaultIsFoundOnceAndRediscoveredWhenTheOptionsChange) {
    const auto image = (dir / "disk.img").string();
    MakeDiskImage(image, {{0x0c, "QMVAULT"}, {0x0c, "OTHER"}});
    // The auto vault keeps state for the whole process: its mounter, folder and log stay set until
    // they are cleared at the end of this test.
    SetAutoMounter(mounter, (dir / "run-nvxwin").string());
    SetAutoLog(logLine);
    auto options = Options({image});
    options.mountFolder = "/run/nvxwin";  // what the Vault asks for; the test's folder wins
    const auto first = AutoVaultFolder(options);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rfind((dir / "run-nvxwin").string() + "/vault.", 0), 0u);
    // Calling again with the same options reuses the first discovery, so no second mount happens.
    EXPECT_EQ(AutoVaultFolder(options), first);
    EXPECT_EQ(mounter->mounted.size(), 1u);

    options.label = "OTHER";
    // A changed label triggers a new discovery. The old mount is unmounted and partition 2 is
    // mounted at the same path, so there are now 2 mounts and 1 unmount.
    EXPECT_EQ(AutoVaultFolder(options), first);  // the same private mount point, now for partition 2
    ASSERT_EQ(mounter->mounted.size(), 2u);
    EXPECT_EQ(mounter->mounted[1].number, 2);
    EXPECT_EQ(mounter->unmounted.size(), 1u);

    // Unmounts the current vault. The process-wide settings are then cleared so that later tests
    // start without them.
    ForgetAutoVault();
    EXPECT_EQ(mounter->unmounted.size(), 2u);
    SetAutoMounter(nullptr);
    SetAutoLog(nullptr);
}
