/*
 * Tests the small system helpers: temporary file names, ShortPath, the single-instance lock, the
 * event-pump and sleep hooks, and hex parsing, setting variables through ScopedEnv and working
 * inside a TempDir.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "nvx/system/EventPump.h"
#include "nvx/system/Hex.h"
#include "nvx/system/Paths.h"
#include "nvx/system/SingleInstance.h"
#include "nvx/system/TempFiles.h"
#include "nvx/test/TempDir.h"

using namespace nvx::sys;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

TEST(TempFiles, UniqueEmptyFilesWithPrefix) {
    TempDir dir;
    ScopedEnv tmp("TMPDIR", dir.path().string());
    EXPECT_EQ(TempPath(), dir.path().string() + "/");
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        // The six-character prefix is cut to three, "_QM".
        const auto name = TempFileName(TempPath(), "_QMxyz");
        ASSERT_FALSE(name.empty());
        const auto file = std::filesystem::path(name).filename().string();
        EXPECT_EQ(file.substr(0, 3), "_QM");
        EXPECT_EQ(file.size(), 3u + 4u + 4u);  // prefix, four hex digits, ".tmp"
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
        names.insert(name);
    }
    // Fifty distinct names show that each call creates a new file instead of reusing one.
    EXPECT_EQ(names.size(), 50u);
    // In a folder that does not exist, open fails with an error other than EEXIST, so the answer
    // is empty.
    EXPECT_EQ(TempFileName((dir / "missing").string(), "_QM"), "");
}

TEST(Paths, ShortPathIsThePathWhenItExists) {
    TempDir dir;
    EXPECT_EQ(ShortPath(dir.path().string()), dir.path().string());
    EXPECT_EQ(ShortPath((dir / "nope").string()), "");
    EXPECT_EQ(ShortPath(""), "");
}

TEST(SingleInstance, SecondHolderSeesThePreviousInstance) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    {
        SingleInstance first("NvxWinTest");
        EXPECT_FALSE(first.PreviousInstance());
        SingleInstance second("NvxWinTest");  // a second open file description: flock conflicts
        EXPECT_TRUE(second.PreviousInstance());
    }
    // Both earlier objects ended with the block, closing their descriptors and so releasing the
    // lock.
    SingleInstance again("NvxWinTest");
    EXPECT_FALSE(again.PreviousInstance());
}

// Without a runtime folder the lock goes to the shared temp folder, where another user may have
// planted a file under its name and hold it: that lock is not ours and stops nobody.
TEST(SingleInstance, ALockFileOfAnotherUserIsNotTrusted) {
    // Giving a file to another owner takes root, so the test skips otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file another user's";
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmp("TMPDIR", dir.path().string());
    ScopedEnv home("HOME", (dir / "home").string());
    std::filesystem::create_directories(dir / "home");
    const auto planted = dir / ("NvxWinTest-" + std::to_string(::getuid()) + ".lock");
    nvx::test::WriteFile(planted, "");
    // Owned by uid 65534, the planted file fails OpenOwnLockFile's owner check, so the lock moves
    // on to $HOME/.cache.
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    ::chmod(planted.c_str(), 0666);
    const int attacker = ::open(planted.c_str(), O_RDONLY);
    // The planted file is locked through a separate descriptor before either instance starts.
    ASSERT_EQ(::flock(attacker, LOCK_EX), 0);
    {
        SingleInstance first("NvxWinTest");
        // That held lock does not count: the first instance locks its own file in the cache
        // folder.
        EXPECT_FALSE(first.PreviousInstance());
        SingleInstance second("NvxWinTest");
        EXPECT_TRUE(second.PreviousInstance()) << "the user's own instances still see each other";
    }
    ::close(attacker);
}

TEST(EventPump, HooksReplaceAndRestore) {
    int pumped = 0;
    Milliseconds slept{0};
    // The hooks only record their calls, so the 5000 ms wait passes at once.
    SetEventPump([&](Milliseconds) { ++pumped; });
    SetSleeper([&](Milliseconds d) { slept += d; });
    PumpEvents(Milliseconds(20));
    Sleep(Milliseconds(5000));
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(slept, Milliseconds(5000));
    // Empty functions restore the defaults for later tests.
    SetEventPump(nullptr);
    SetSleeper(nullptr);
}

// The one reading of hex digits: exactly the digits, nothing around them, no sign, no "0x".
TEST(Hex, ReadsExactlyTheDigits) {
    struct Case {
        const char* text;
        std::optional<std::uint8_t> value;
    };
    // With uint8_t, "100" exceeds 255 and fails; signs, blanks, "0x" and non-digits fail because
    // from_chars must consume every character.
    for (const Case c :
         {Case{"0", 0}, Case{"fF", 0xFF}, Case{"0a", 0x0A}, Case{"", std::nullopt}, Case{"100", std::nullopt},
          Case{"+f", std::nullopt}, Case{" f", std::nullopt}, Case{"f ", std::nullopt},
          Case{"-1", std::nullopt}, Case{"0x1", std::nullopt}, Case{"g", std::nullopt}})
        EXPECT_EQ(nvx::sys::ParseHex<std::uint8_t>(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(nvx::sys::ParseHex<std::uint32_t>("DEADbeef"), 0xDEADBEEFu);

    // "00" yields a real zero byte, so the expected string is built with an explicit length of 3.
    EXPECT_EQ(nvx::sys::ParseHexBytes("00ff7F"), std::string("\x00\xff\x7f", 3));
    EXPECT_EQ(nvx::sys::ParseHexBytes(""), std::string());
    for (const char* bad : {"0", "0g", "+f", " f", "fff"})
        EXPECT_EQ(nvx::sys::ParseHexBytes(bad), std::nullopt) << bad;
    EXPECT_EQ(nvx::sys::HexDigitValue('z'), -1);
}
