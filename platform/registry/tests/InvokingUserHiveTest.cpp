// Root running for another user (pkexec, sudo): the user's hive is written as that user, so every
// file it creates is theirs and root's rights do not reach into their home. Needs root; the user
// is made up (a uid with no account), so nothing on the machine changes.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "nvx/registry/WinReg.h"
#include "nvx/test/TempDir.h"

using namespace nvx::registry;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 54321;

struct InvokingUserHive : ::testing::Test {
    TempDir dir;
    fs::path home = dir / "home";
    ScopedEnv pkexec{"PKEXEC_UID", std::to_string(kUser)};
    ScopedEnv sudo{"SUDO_UID", std::nullopt};
    ScopedEnv machine{"NVX_REGISTRY", (dir / "machine").string()};
    ScopedEnv user{"NVX_USER_REGISTRY", (home / ".config/nvxwin/registry").string()};

    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "acting for another user needs root";
        ::chmod(dir.path().c_str(), 0711);  // the user may pass through to their home
        fs::create_directory(home);
        ASSERT_EQ(::chown(home.c_str(), kUser, kUser), 0);
        ::chmod(home.c_str(), 0700);
    }

    static LONG WriteRunOnce(const std::string& command) {
        HKEY key = nullptr;
        LONG code = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                   0, nullptr, REG_OPTION_NON_VOLATILE, 0x3F, nullptr, &key, nullptr);
        if (code != ERROR_SUCCESS)
            return code;
        code = RegSetValueEx(key, "NvxWin", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                             static_cast<DWORD>(command.size() + 1));
        RegCloseKey(key);
        return code;
    }
    static uid_t Owner(const fs::path& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
    }
};

TEST_F(InvokingUserHive, TheRunOnceValueLandsInTheUsersHiveOwnedByThem) {
    ASSERT_EQ(WriteRunOnce("\"/usr/lib/nvxwin/bin/NvxWin\" VIEWST"), ERROR_SUCCESS);
    const fs::path hive = home / ".config/nvxwin/registry/HKCU.reg";
    ASSERT_TRUE(fs::exists(hive));
    EXPECT_NE(nvx::test::ReadFile(hive).find("\"NvxWin\"=\"\\\"/usr/lib/nvxwin/bin/NvxWin\\\" VIEWST\""),
              std::string::npos)
        << nvx::test::ReadFile(hive);
    for (const auto& path : {home / ".config", home / ".config/nvxwin", home / ".config/nvxwin/registry",
                             hive, fs::path(hive.string() + ".lock")})
        EXPECT_EQ(Owner(path), kUser) << path;
    for (const auto& entry : fs::directory_iterator(hive.parent_path()))
        EXPECT_EQ(Owner(entry.path()), kUser) << entry.path();

    // Reading it back goes through the same identity; root's own files stay root's afterwards.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                           0x20019, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const fs::path afterwards = dir.write("root-file", "x");
    EXPECT_EQ(Owner(afterwards), 0u);
}

// The log-in runner, started as that user with the default hive folder, finds the value and runs it.
TEST_F(InvokingUserHive, TheRunnerStartedAsTheUserFindsIt) {
    const fs::path recorder = dir / "record";
    std::ofstream(recorder) << "#!/bin/sh\necho \"ran $* as $(id -u)\" >'" << (home / "ran").string()
                            << "'\n";
    ::chmod(recorder.c_str(), 0755);
    ASSERT_EQ(WriteRunOnce("\"" + recorder.string() + "\" VIEWST"), ERROR_SUCCESS);

    const std::string runner = std::string(std::getenv("NVX_BIN_DIR")) + "/nvx-runonce";
    // A build below a private folder (a 0700 checkout) cannot be reached by another user at all.
    for (fs::path folder = fs::path(runner).parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH))
            GTEST_SKIP() << folder << " is closed to other users, so the runner cannot start as one";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
            ::_exit(120);
        ::unsetenv("NVX_USER_REGISTRY");
        ::unsetenv("PKEXEC_UID");
        ::setenv("HOME", home.c_str(), 1);
        ::execl(runner.c_str(), runner.c_str(), nullptr);
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The runner does not wait for what it starts.
    for (int i = 0; i < 200 && !fs::exists(home / "ran"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(nvx::test::ReadFile(home / "ran"), "ran VIEWST as " + std::to_string(kUser) + "\n");
}

TEST_F(InvokingUserHive, RootsRightsDoNotReachWhereTheUserMayNotWrite) {
    ::chown(home.c_str(), 0, 0);  // a home the user cannot write: root could, the user may not
    EXPECT_NE(WriteRunOnce("\"/usr/lib/nvxwin/bin/NvxWin\""), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(home / ".config"));
}

TEST_F(InvokingUserHive, TheMachineHiveStaysRoots) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvex", 0, nullptr, REG_OPTION_NON_VOLATILE,
                             0x3F, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Owner(dir / "machine/HKLM.reg"), 0u);
}

}  // namespace
