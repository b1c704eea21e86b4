/*
 * Runs RunOnceCommands against a temporary user hive holding three RunOnce values. It checks that
 * each command starts as a plain program with its words as arguments, that shell syntax stays
 * literal, and that every value is gone after one run.
 */
#include "RunOnce.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "nvx/registry/WinReg.h"
#include "nvx/test/TempDir.h"

using namespace nvx::registry;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

void SetRunOnce(const std::string& name, const std::string& command) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                  static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
}

// Polls for up to 500 × 10 ms, five seconds in all, because the children run on their own and are
// not waited for.
std::string WaitForFile(const std::filesystem::path& path) {
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a real child process
    return nvx::test::ReadFile(path);
}

}  // namespace

TEST(RunOnce, StartsEachCommandOnceWithoutAShell) {
    TempDir dir;
    ScopedEnv hive("NVX_USER_REGISTRY", dir.path().string());
    // The script writes its arguments, each followed by '|', to ran-<first argument> beside
    // itself. The space in its name is why the commands below quote it.
    const auto program =
        dir.write("my prog", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/ran-$1\"\n");
    chmod(program.c_str(), 0755);
    SetRunOnce("NvxWin", "\"" + program.string() + "\" VIEWST");
    // Without a shell the semicolon stays inside the word second;touch, so touch never runs.
    SetRunOnce("Other", "\"" + program.string() + "\" second;touch " + (dir / "pwned").string());
    SetRunOnce("Broken", (dir / "missing").string());

    const auto started = nvx::runonce::RunOnceCommands();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_TRUE(started[0].started);
    EXPECT_FALSE(started[2].started);
    EXPECT_EQ(WaitForFile(dir / "ran-VIEWST"), "VIEWST|");
    EXPECT_EQ(WaitForFile(dir / "ran-second;touch"), "second;touch|" + (dir / "pwned").string() + "|");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    // Every value is gone, the broken one too: nothing runs a second time.
    EXPECT_TRUE(nvx::runonce::RunOnceCommands().empty());
}
