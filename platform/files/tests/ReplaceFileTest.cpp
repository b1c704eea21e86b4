// The one safe replace of a whole file, in a real folder: what is planted beside the target is
// never written through, a failure leaves neither the target changed nor a temporary behind, and
// the new file's permissions come from the caller and the umask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "nvx/files/FolderEntries.h"
#include "nvx/files/ReplaceFile.h"
#include "nvx/test/TempDir.h"

namespace nvx::files {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : FolderEntries(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t Mode(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(ReplaceFile, LinksPlantedBesideTheTargetAreNeverWrittenThrough) {
    test::TempDir dir;
    const fs::path victim = dir / "victim", target = dir / "copy.txt";
    test::WriteFile(victim, "precious");
    // The old fixed name and a spread of names the random one might take.
    fs::create_symlink(victim, target.string() + ".part");
    for (const char* guess : {"AAAAAA", "XXXXXX", "aaaaaa", "000000"})
        fs::create_symlink(victim, target.string() + ".tmp." + guess);
    fs::create_symlink(victim, target);  // the target itself is replaced, not followed

    ASSERT_EQ(ReplaceFile(target.string(), "the copy\r\n"), 0);
    EXPECT_EQ(test::ReadFile(victim), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(test::ReadFile(target), "the copy\r\n");
    EXPECT_EQ(Names(dir.path()).size(), 7u) << "a temporary was left behind";
}

TEST(ReplaceFile, AFailureLeavesTheOldFileAndNoTemporary) {
    test::TempDir dir;
    const fs::path target = dir / "hive.reg";
    test::WriteFile(target, "old");
    EXPECT_EQ(ReplaceFileWith(target.string(), [](int) { return ENOSPC; }), ENOSPC);
    EXPECT_THROW((void)ReplaceFileWith(target.string(), [](int) -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(test::ReadFile(target), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"hive.reg"});

    // A folder that is not there, and a target that names a folder.
    EXPECT_EQ(ReplaceFile((dir / "no" / "file").string(), "x"), ENOENT);
    fs::create_directory(dir / "folder");
    EXPECT_NE(ReplaceFile((dir / "folder").string(), "x"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "hive.reg"}));
}

TEST(ReplaceFile, PermissionsComeFromTheCallerAndTheUmaskWithoutSetIdBits) {
    test::TempDir dir;
    const mode_t old = ::umask(027);
    EXPECT_EQ(ReplaceFile((dir / "plain").string(), "x"), 0);
    EXPECT_EQ(ReplaceFile((dir / "secret").string(), "x", 0600), 0);
    EXPECT_EQ(ReplaceFile((dir / "setid").string(), "x", 06755), 0);
    EXPECT_EQ(ReplaceFile((dir / "kept").string(), "x", 04666, ModeRule::exact), 0);
    ::umask(old);
    EXPECT_EQ(Mode(dir / "plain"), 0640u);
    EXPECT_EQ(Mode(dir / "secret"), 0600u);
    EXPECT_EQ(Mode(dir / "setid"), 0750u);
    EXPECT_EQ(Mode(dir / "kept"), 0666u);
}

TEST(ReplaceFile, ARelativeNameIsInTheCurrentFolder) {
    test::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const int result = ReplaceFile("here.txt", "x");
    fs::current_path(before);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(test::ReadFile(dir / "here.txt"), "x");
    EXPECT_TRUE(IsAbandonedTemporary("here.txt.tmp.Ab3xYz"));
    EXPECT_FALSE(IsAbandonedTemporary("here.txt.part"));
}

}  // namespace
}  // namespace nvx::files
