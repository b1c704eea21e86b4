// Writers in several processes on one Vault file: no spurious failures, no lost appends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "VaultIo.h"
#include "nvx/qmvault/FaultSwitch.h"
#include "nvx/qmvault/TempVault.h"

namespace nvx::qmvault {
namespace {

// Starts `processes` children that wait for one signal and then run body(child number); gives
// how many of them reported a failure (a non-zero exit code).
int RaceInChildren(int processes, const std::function<int(int)>& body) {
    int start[2];
    if (::pipe(start) != 0)
        return -1;
    std::vector<pid_t> children;
    for (int child = 0; child < processes; ++child) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char go;
            (void)!::read(start[0], &go, 1);  // all start when the pipe closes
            ::_exit(body(child));
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    int failed = 0;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}

struct VaultRace : ::testing::Test {
    // In memory where the machine has it: the point is the interleaving, not the disk.
    std::optional<test::ScopedEnv> inMemory =
        std::filesystem::is_directory("/dev/shm")
            ? std::optional<test::ScopedEnv>(std::in_place, "TMPDIR", "/dev/shm")
            : std::nullopt;
    TempVault vault;
};

TEST_F(VaultRace, WritersOfOneFileNeverFailEachOther) {
    constexpr int kSaves = 150;
    const int failed = RaceInChildren(3, [](int child) {
        const std::string content(2000, static_cast<char>('a' + child));
        for (int i = 0; i < kSaves; ++i) {
            if (WriteVault("NETWORK.INI", content) != 0)
                return 1;
        }
        return 0;
    });
    EXPECT_EQ(failed, 0);
    const std::string last = vault.read("NETWORK.INI");
    ASSERT_EQ(last.size(), 2000u);
    EXPECT_EQ(last, std::string(2000, last[0]));  // one whole version
    EXPECT_EQ(vault.entries(), std::vector<std::string>{"NETWORK.INI"});
}

TEST_F(VaultRace, AppendersInOtherProcessesKeepEveryLine) {
    constexpr int kLines = 100;
    vault.write("log.txt", "start\r\n");
    const int failed = RaceInChildren(3, [](int child) {
        for (int i = 0; i < kLines; ++i) {
            const std::string line = std::to_string(child) + "-" + std::to_string(i) + "\r\n";
            if (WriteVault("LOG.TXT", line, "a") != 0)
                return 1;
        }
        return 0;
    });
    EXPECT_EQ(failed, 0);
    std::istringstream log(vault.read("log.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u + 3 * kLines);
    EXPECT_EQ(lines.front(), "start\r");
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_EQ(vault.entries(), std::vector<std::string>{"log.txt"});
}

// A commit lock that another process never gives back (a hung or hostile writer) fails the save
// with a reason after a bounded wait, and leaves the file and the folder as they were.
TEST_F(VaultRace, ALockNeverGivenBackFailsTheSaveClearly) {
    vault.write("NETWORK.INI", "old");
    const int folder = ::open(vault.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);  // another open of the folder: as another process
    {
        ScopedCommitLockWait shortWait(std::chrono::milliseconds(50));
        EXPECT_EQ(WriteVault("NETWORK.INI", "new"), EWOULDBLOCK);
        EXPECT_EQ(WriteVault("LOG.TXT", "line", "a"), EWOULDBLOCK);
    }
    ::close(folder);
    EXPECT_EQ(vault.read("NETWORK.INI"), "old");
    EXPECT_EQ(vault.entries(), std::vector<std::string>{"NETWORK.INI"});
    EXPECT_EQ(WriteVault("NETWORK.INI", "new"), 0);  // and works again once it is given back
}

}  // namespace
}  // namespace nvx::qmvault
