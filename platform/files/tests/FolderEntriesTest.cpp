// Walks whose folder changes under them, in a real folder: a subfolder removed after it was
// listed and before the walk enters it (which stops root as well as anyone). The plain range-for
// throws there despite its error code; these walks end with the error.
#include <gtest/gtest.h>

#include <set>

#include "nvx/files/FolderEntries.h"
#include "nvx/test/TempDir.h"

namespace nvx::files {
namespace {

namespace fs = std::filesystem;

TEST(FolderEntries, ASubfolderRemovedDuringTheWalkEndsItWithTheError) {
    test::TempDir dir;
    fs::create_directories(dir / "tree" / "sub");
    test::WriteFile(dir / "tree" / "sub" / "file", "x");
    std::error_code error;
    FolderTree tree(dir / "tree", error);
    ASSERT_FALSE(error);
    int seen = 0;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        ++seen;
        fs::remove_all(dir / "tree" / "sub");  // listed, not yet entered
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();

    // The standard loop with an error code throws at the same step.
    fs::create_directories(dir / "tree" / "sub");
    std::error_code ignored;
    fs::recursive_directory_iterator it(dir / "tree", ignored);
    fs::remove_all(dir / "tree" / "sub");
    EXPECT_THROW(++it, fs::filesystem_error);
}

TEST(FolderEntries, AFolderThatCannotBeOpenedGivesNothing) {
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    fs::create_symlink(dir / "gone", dir / "dangling");
    for (const fs::path& folder : {dir / "file", dir / "dangling", dir / "missing"}) {
        std::error_code error;
        int seen = 0;
        for ([[maybe_unused]] const auto& entry : FolderEntries(folder, error)) ++seen;
        EXPECT_EQ(seen, 0);
        EXPECT_TRUE(error) << folder;
    }
    std::error_code error;
    std::set<std::string> names;
    for (const auto& entry : FolderEntries(dir.path(), error)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"dangling", "file"}));
    EXPECT_FALSE(error);
}

}  // namespace
}  // namespace nvx::files
