/*
 * Checks HiveFile, which keeps one registry root as a text file: Load and Snapshot read it into a
 * Key tree, and Update runs a callback on that tree and rewrites the file only when the callback
 * returns ERROR_SUCCESS and reports a change. The tests pin the file's exact text and permissions,
 * the refusal of foreign content and of folders other users can write, the lock that makes a
 * blocked writer fail, the clean-up of abandoned temporary copies, the depth limit and snapshot
 * reuse. Each test works in its own TempDir; only the static lock wait is shared, and the test
 * that changes it puts it back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "nvx/registry/HiveFile.h"
#include "nvx/registry/RegText.h"
#include "nvx/test/TempDir.h"

using namespace nvx::registry;
using nvx::test::ReadFile;
using nvx::test::TempDir;

namespace {

// Passing false gives the file the 0644 mode the first test checks; the user hive below passes
// true and gets 0600.
HiveFile MachineHive(const TempDir& dir) {
    return HiveFile(dir / "hives/HKLM.reg", "HKEY_LOCAL_MACHINE", false);
}

// Stores text plus one terminating zero byte, the form REG_SZ data takes, and hands SetValue's
// result out as the modified flag that tells Update whether to rewrite.
LONG SetText(Key& root, const std::string& name, const std::string& text, bool& modified) {
    modified = root.AddSubKey("Software").SetValue(name, REG_SZ, text + '\0');
    return ERROR_SUCCESS;
}

}  // namespace

TEST(HiveFile, MissingFileIsAnEmptyHiveAndTheFirstWriteCreatesIt) {
    TempDir dir;
    const auto hive = MachineHive(dir);
    std::unique_ptr<Key> root;
    ASSERT_TRUE(hive.Load(root).ok());
    EXPECT_EQ(root->SubKeyCount(), 0u);

    // A change that changes nothing writes nothing.
    ASSERT_TRUE(hive.Update([](Key&, bool&) { return ERROR_SUCCESS; }).ok());
    // The callback left the flag false, so no file was created even though Update succeeded.
    EXPECT_FALSE(std::filesystem::exists(hive.Path()));

    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).ok());
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "B", "2", m); }).ok());
    // The header line, a blank line, then each key as its full path in brackets followed by its
    // values, with a blank line closing every key; B follows A because it was added later.
    EXPECT_EQ(ReadFile(hive.Path()),
              std::string(kRegHeader) + "\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"A\"=\"1\"\n\"B\"=\"2\"\n\n");
    struct stat info {};
    ASSERT_EQ(::stat(hive.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Only the hive and its lock file remain: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "hives"), {}), 2);
}

// Passing true makes the file and the folder Update creates for it reachable by the owner alone.
TEST(HiveFile, UserHiveIsPrivate) {
    TempDir dir;
    const HiveFile hive(dir / "user/HKCU.reg", "HKEY_CURRENT_USER", true);
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).ok());
    struct stat info {};
    ASSERT_EQ(::stat(hive.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "user").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Update returns the callback's own code, and a failing code discards the tree even though SetText
// marked it modified.
TEST(HiveFile, AFailedChangeWritesNothing) {
    TempDir dir;
    const auto hive = MachineHive(dir);
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).ok());
    const auto before = ReadFile(hive.Path());
    const auto status = hive.Update([](Key& r, bool& m) {
        SetText(r, "A", "changed", m);
        return ERROR_FILE_NOT_FOUND;
    });
    EXPECT_EQ(status.code, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadFile(hive.Path()), before);
}

// Each sample must be refused with ERROR_BADDB naming the path: an older REGEDIT4 header, binary
// data, and a correct header whose dword value holds non-hex digits.
TEST(HiveFile, ForeignFilesAreRefusedAndLeftByteIdentical) {
    const std::string foreign[] = {
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
        std::string(kRegHeader) + "\n\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:xyz\n",
    };
    for (const auto& bytes : foreign) {
        TempDir dir;
        const auto hive = MachineHive(dir);
        const auto path = dir.write("hives/HKLM.reg", bytes);
        std::unique_ptr<Key> root;
        auto status = hive.Load(root);
        EXPECT_EQ(status.code, ERROR_BADDB);
        EXPECT_NE(status.message.find(path.string()), std::string::npos) << status.message;

        bool ran = false;
        // Update loads before calling back, so a refused file means the callback never runs and
        // nothing is written over it.
        status = hive.Update([&](Key& r, bool& m) {
            ran = true;
            return SetText(r, "A", "1", m);
        });
        EXPECT_EQ(status.code, ERROR_BADDB);
        EXPECT_FALSE(ran);
        EXPECT_EQ(ReadFile(path), bytes);
    }

    TempDir dir;
    std::filesystem::create_directories(dir / "hives/HKLM.reg");  // a folder where the hive should be
    std::unique_ptr<Key> root;
    EXPECT_EQ(MachineHive(dir).Load(root).code, ERROR_BADDB);
}

// Any local user could once freeze every write by holding a world-readable lock file.
TEST(HiveFile, TheLockIsTheOwnersAndAHeldOneFailsTheWriteInTime) {
    TempDir dir;
    const auto hive = MachineHive(dir);
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).ok());
    // The lock lives in a separate file beside the hive, named by appending .lock.
    const auto lockPath = hive.Path().string() + ".lock";
    ::chmod(lockPath.c_str(), 0644);  // as an older version made it
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);  // or another user planted it
    }
    // This write must still succeed and leave the lock file owned by the writer with mode 0600, so
    // a lock file with another owner or a wider mode is replaced rather than used.
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "B", "2", m); }).ok());
    struct stat info {};
    ASSERT_EQ(::stat(lockPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    const int holder = ::open(lockPath.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The wait is static and shared by every HiveFile, so it is set back to 5000 ms right after
    // the one Update that needs the short wait.
    HiveFile::SetLockWait(std::chrono::milliseconds(200));
    const auto before = ReadFile(hive.Path());
    const auto status = hive.Update([](Key& r, bool& m) { return SetText(r, "C", "3", m); });
    HiveFile::SetLockWait(std::chrono::milliseconds(5000));
    ::close(holder);
    // After about 200 ms without the lock the write gives up with a message naming the lock, and
    // the hive stays as it was.
    EXPECT_EQ(status.code, ERROR_CANTWRITE);
    EXPECT_NE(status.message.find("lock"), std::string::npos) << status.message;
    EXPECT_EQ(ReadFile(hive.Path()), before);
}

TEST(HiveFile, AbandonedTemporaryCopiesGoAtTheNextWrite) {
    TempDir dir;
    const auto hive = MachineHive(dir);
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).ok());
    // What a writer killed before its rename leaves; and files that only look similar.
    nvx::test::WriteFile(dir / "hives/HKLM.reg.a1B2c3", std::string(4096, 'x'));
    nvx::test::WriteFile(dir / "hives/HKLM.reg.tmp.a1B2c3", std::string(4096, 'x'));
    nvx::test::WriteFile(dir / "hives/HKLM.reg.bak", "keep");
    nvx::test::WriteFile(dir / "hives/HKCU.reg.a1B2c3", "keep");
    // Only this next write clears the copies: the two names made of this hive plus a suffix go,
    // while the .bak file and the file named after the other hive stay.
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "B", "2", m); }).ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "hives/HKLM.reg.a1B2c3"));
    EXPECT_FALSE(std::filesystem::exists(dir / "hives/HKLM.reg.tmp.a1B2c3"));
    EXPECT_TRUE(std::filesystem::exists(dir / "hives/HKLM.reg.bak"));
    EXPECT_TRUE(std::filesystem::exists(dir / "hives/HKCU.reg.a1B2c3"));
}

TEST(HiveFile, DepthIsBoundedAndDeepTreesDieWithoutRecursion) {
    TempDir dir;
    const auto hive = MachineHive(dir);
    std::filesystem::create_directories(dir / "hives");
    std::string deep = std::string(kRegHeader) + "\n\n[HKEY_LOCAL_MACHINE";
    // The loop appends kMaxKeyDepth + 1 components below the root, one more than allowed; with a
    // limit of 3 it would write four \k segments.
    for (std::size_t i = 0; i <= kMaxKeyDepth; ++i) deep += "\\k";
    nvx::test::WriteFile(hive.Path(), deep + "]\n");
    std::unique_ptr<Key> root;
    EXPECT_EQ(hive.Load(root).code, ERROR_BADDB);

    auto tower = std::make_unique<Key>("root");
    Key* top = tower.get();
    // A 200000-level chain built directly in memory, far past any parse limit, exists only to test
    // Key's destructor.
    for (int i = 0; i < 200000; ++i) top = &top->AddSubKey("k");
    tower.reset();  // a recursive teardown would exhaust the stack here
}

// A caller walking a key value by value must not read and parse the hive for each value.
TEST(HiveFile, SnapshotsAreKeptWhileTheFileIsUnchanged) {
    TempDir dir;
    const auto hive = MachineHive(dir);
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).ok());
    std::shared_ptr<const Key> first, second, third;
    ASSERT_TRUE(hive.Snapshot(first).ok());
    ASSERT_TRUE(hive.Snapshot(second).ok());
    // Two reads of an unchanged file return the same shared tree, compared by pointer.
    EXPECT_EQ(first, second);
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "2", m); }).ok());
    ASSERT_TRUE(hive.Snapshot(third).ok());
    // The Update in between changed the file, so this Snapshot parses again and sees the new data.
    EXPECT_NE(third, first);
    EXPECT_EQ(third->FindSubKey("Software")->FindValue("A")->data, std::string("2") + '\0');
}

// Another user who can write the folder could swap the hive for their own, or plant a file that
// root's rewrite then keeps: the hive is neither read nor written there.
TEST(HiveFile, AFolderOtherUsersCanWriteIsRefused) {
    // 0775 lets the group write, 0757 everyone else, and 01777 everyone with the sticky bit set;
    // each is refused.
    for (const mode_t folderMode : {0775, 0757, 01777}) {
        TempDir dir;
        const auto hive = MachineHive(dir);
        const auto path = dir.write("hives/HKLM.reg", std::string(kRegHeader) + "\n\n");
        ASSERT_EQ(::chmod((dir / "hives").c_str(), folderMode), 0);

        std::unique_ptr<Key> root;
        auto status = hive.Load(root);
        // Every call fails before anything is read or created, as the unchanged file and the
        // absent lock file below confirm.
        EXPECT_EQ(status.code, ERROR_ACCESS_DENIED) << std::oct << folderMode;
        EXPECT_NE(status.message.find((dir / "hives").string() + " can be written by other users"),
                  std::string::npos)
            << status.message;
        std::shared_ptr<const Key> snapshot;
        EXPECT_EQ(hive.Snapshot(snapshot).code, ERROR_ACCESS_DENIED);
        EXPECT_EQ(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).code,
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadFile(path), std::string(kRegHeader) + "\n\n");
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".lock"));

        ASSERT_EQ(::chmod((dir / "hives").c_str(), 0755), 0);  // once only its owner can write it
        EXPECT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); }).ok());
    }
}

TEST(HiveFile, RewritesKeepNoSetIdOrExecuteBitsAndNewFoldersIgnoreTheUmask) {
    TempDir dir;
    const auto hive = MachineHive(dir);
    // With the umask cleared, a folder taking its mode from the umask would come out 0777, so 0755
    // shows Update sets the mode itself.
    const mode_t umaskBefore = ::umask(0);
    const auto status = hive.Update([](Key& r, bool& m) { return SetText(r, "A", "1", m); });
    ::umask(umaskBefore);
    // The umask was restored before this assertion can end the test.
    ASSERT_TRUE(status.ok()) << status.message;
    struct stat info {};
    ASSERT_EQ(::stat((dir / "hives").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    ASSERT_EQ(::chmod(hive.Path().c_str(), 06755), 0);  // a planted set-user-ID file in its place
    // The rewrite must not keep the old file's mode: set-user-ID, set-group-ID and execute bits
    // are dropped and the file ends 0644.
    ASSERT_TRUE(hive.Update([](Key& r, bool& m) { return SetText(r, "B", "2", m); }).ok());
    ASSERT_EQ(::stat(hive.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}
