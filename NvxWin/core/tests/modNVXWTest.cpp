#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "nvx/system/EventPump.h"
#include "nvx/system/Paths.h"
#include "nvx/test/TempDir.h"
#include "nvxwin/core/modNVXW.h"

using namespace nvxwin;
using nvx::test::ReadFile;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Every test runs in a fresh current directory, where the scratch files land.
class RunAndWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override {
        fs::current_path(previous_);
        SetPlatformProbe(nullptr);
        nvx::sys::SetEventPump(nullptr);
    }
    void FakeWindows9x() {
        SetPlatformProbe([] { return std::optional<std::uint32_t>(1); });
    }

    TempDir dir_;
    fs::path previous_;
};

}  // namespace

TEST_F(RunAndWaitTest, GivesTheExitCode) {
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"exit 5\""), 5);
    EXPECT_EQ(RunAndWait("sh", "-c \"exit 0\""), 0);
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"kill -9 $$\""), static_cast<std::int32_t>(kKilledBySignal + 9));
    // A program that cannot be started gives 0, like one that ended with 0.
    EXPECT_EQ(RunAndWait((dir_ / "no-such-program").string(), "-P0"), 0);
    EXPECT_EQ(RunAndWait("", ""), 0);
    EXPECT_EQ(RunAndWait(dir_.path().string(), ""), 0);  // a folder
}

TEST_F(RunAndWaitTest, RedirectsStandardOutputWithoutAShell) {
    EXPECT_EQ(RunAndWait("/bin/echo", "-DS -P1>_nvxw.$$$"), 0);
    EXPECT_EQ(ReadFile("_nvxw.$$$"), "-DS -P1\n");
    struct stat info {};
    ASSERT_EQ(::stat("_nvxw.$$$", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(RunAndWait("/bin/echo", "-b > _nvxw.$$$"), 0);
    EXPECT_EQ(ReadFile("_nvxw.$$$"), "-b\n");  // replaced, not appended

    // Quotes group and vanish; shell syntax is plain text.
    EXPECT_EQ(
        RunAndWait("/usr/bin/printf", "\"[%s]\" \"a b\" c\">\"d ; touch x `touch y` $(touch z) | cat >out"),
        0);
    EXPECT_EQ(ReadFile("out"), "[a b][c>d][;][touch][x][`touch][y`][$(touch][z)][|][cat]");
    for (const char* file : {"x", "y", "z", "y`", "z)"}) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST_F(RunAndWaitTest, APlantedLinkIsNotFollowed) {
    const auto target = dir_.write("target", "keep");
    fs::create_symlink(target, "_nvxw.$$$");
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"echo ran > ran.txt; exit 3\" >_nvxw.$$$"), 0);
    EXPECT_EQ(ReadFile(target), "keep");
    EXPECT_FALSE(fs::exists("ran.txt"));  // the program never started

    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    EXPECT_EQ(RunAndWait("/bin/echo", "x >fifo"), 0);  // a pipe is no output file either
}

TEST_F(RunAndWaitTest, PumpsEventsWhileTheProgramRuns) {
    // The program waits for a byte on a pipe that only the event pump writes, so it can end
    // only if events are processed during the wait.
    ASSERT_EQ(::mkfifo("gate", 0600), 0);
    int pumped = 0;
    bool opened = false;
    nvx::sys::SetEventPump([&](nvx::sys::Milliseconds) {
        ++pumped;
        if (opened)
            return;
        const int fd = ::open("gate", O_WRONLY | O_NONBLOCK);  // fails until the reader is there
        if (fd < 0)
            return;
        EXPECT_EQ(::write(fd, "!", 1), 1);
        ::close(fd);
        opened = true;
    });
    // Without the pump the gate stays shut: 9 after a time-out instead of a hung test.
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"timeout 10 head -c 1 gate >/dev/null || exit 9; exit 4\""), 4);
    EXPECT_TRUE(opened);
    EXPECT_GE(pumped, 1);
}

TEST_F(RunAndWaitTest, Windows9xRunsThroughQMShellAndItsErrorLevelFile) {
    FakeWindows9x();
    ASSERT_TRUE(IsWindows9x());
    EXPECT_EQ(Win9xCommandLine("/bin/sh", "-P0"),
              "command.com /c " + nvx::sys::ProgramFolder() + "\\QMShell.com /bin/sh -P0");
    EXPECT_EQ(Win9xCommandLine((dir_ / "missing").string(), "-P0"),
              "command.com /c " + nvx::sys::ProgramFolder() + "\\QMShell.com  -P0");

    dir_.write("errlevel.$$$", "99\r\n");  // stale: must not be taken for this run's code
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"echo out; exit 7\" >_nvxw.$$$"), 7);
    EXPECT_EQ(ReadFile("_nvxw.$$$"), "out\n");
    EXPECT_FALSE(fs::exists("errlevel.$$$"));
    EXPECT_EQ(RunAndWait((dir_ / "missing").string(), ""), 0);

    // Without QMShell no exit code is left: the caller gets a file-not-found error.
    TempDir emptyBin;
    ScopedEnv bin("NVX_BIN_DIR", emptyBin.path().string());
    EXPECT_THROW(RunAndWait("/bin/true", ""), FileNotFoundError);
}

TEST(ShellHelpers, PlatformAndPaths) {
    EXPECT_FALSE(IsWindows9x());
    SetPlatformProbe([] { return std::optional<std::uint32_t>(); });  // the version call failed
    EXPECT_FALSE(IsWindows9x());
    SetPlatformProbe(nullptr);
    TempDir dir;
    EXPECT_EQ(ShortPathName(dir.path().string()), dir.path().string());
    EXPECT_EQ(ShortPathName((dir / "missing").string()), "");
}

TEST(ShellHelpers, TrimBlanks) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \r\n \n", ""},
        {"  value \r\n", "value"},
        {"value\n", "value"},
        {"\tvalue ", "\tvalue"},
        {"\r\n a b \r\n", "a b"},
        {"x\t", "x\t"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(TrimBlanks(text), trimmed) << "[" << text << "]";
}
