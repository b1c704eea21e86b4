#include "nvx/ras/PppdBackend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "nvx/test/TempDir.h"

using namespace nvx::ras;
using nvx::test::ReadFile;
using nvx::test::TempDir;

namespace {

// A stand-in pppd: records its arguments and whatever arrives on fd 3, then exits with the
// code in the file "exit-code" (0 when there is none). With a file "hold" it first says
// "holding" and waits for a file "go"; with "drop-password" it closes fd 3 unread.
std::string FakePppd(const TempDir& dir) {
    const auto script = dir.write(
        "pppd",
        "#!/bin/sh\n"
        "d=$(dirname \"$0\")\n"
        "if [ -e \"$d/hold\" ]; then : > \"$d/holding\"; while [ ! -e \"$d/go\" ]; do sleep 0.01; done; fi\n"
        "if [ -e \"$d/drop-password\" ]; then exec 3<&-; fi\n"
        "printf '%s\\n' \"$@\" > \"$d/args\"\n"
        "if [ -e /proc/self/fd/3 ]; then cat <&3 > \"$d/password\"; fi\n"
        "exit $(cat \"$d/exit-code\" 2>/dev/null || echo 0)\n");
    chmod(script.c_str(), 0755);
    return script.string();
}

RasStatus WaitForEnd(PppdBackend& backend, std::int32_t handle) {
    for (int i = 0; i < 500; ++i) {
        const auto status = backend.GetConnectStatus(handle);
        if (status.state == RASCS_Disconnected)
            return status;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(10));  // a real child process, not an injectable wait
    }
    return {};
}

}  // namespace

TEST(PppdBackend, EntriesFromPeerFilesAndSecrets) {
    TempDir dir;
    dir.write("ppp/peers/work", "# office\n/dev/ttyS0 115200\nuser \"alice\"\nnoauth\n");
    dir.write("ppp/peers/home", "user bob\n");
    dir.write("ppp/peers/anon", "defaultroute\n");
    dir.write("ppp/pap-secrets", "# client server secret\nalice * \"s3cret\"\n");
    PppdBackend backend({(dir / "ppp/peers").string(), FakePppd(dir), (dir / "run").string()});
    ASSERT_TRUE(backend.Available());
    const auto entries = backend.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "anon");
    EXPECT_EQ(entries[1].name, "home");
    EXPECT_EQ(entries[1].userName, "bob");
    EXPECT_EQ(entries[1].password, "");  // no secret: the program will prompt
    EXPECT_EQ(entries[2].userName, "alice");
    EXPECT_EQ(entries[2].password, kStoredSecretMark);  // the secret itself never leaves pppd's files
}

TEST(PppdBackend, DialPassesTypedPasswordThroughAPipeOnly) {
    TempDir dir;
    dir.write("ppp/peers/work", "user alice\n");
    PppdBackend backend({(dir / "ppp/peers").string(), FakePppd(dir), (dir / "run").string()});
    const auto handle = backend.Dial("work", "alice", "typed pw; rm -rf /");
    ASSERT_NE(handle, 0);
    WaitForEnd(backend, handle);
    EXPECT_EQ(ReadFile(dir / "args"),
              "call\nwork\nlinkname\nwork\nnodetach\nuser\nalice\nplugin\npasswordfd.so\npasswordfd\n3\n");
    EXPECT_EQ(ReadFile(dir / "password"), "typed pw; rm -rf /");

    const auto stored = backend.Dial("work", "alice", kStoredSecretMark);
    WaitForEnd(backend, stored);
    EXPECT_EQ(ReadFile(dir / "args"), "call\nwork\nlinkname\nwork\nnodetach\nuser\nalice\n");
}

// pppd gets the password pipe's reading end as descriptor 3 and nothing else of ours: not the
// writing end (it would never see the end of the password), not a descriptor some library left
// without close-on-exec.
TEST(PppdBackend, PppdGetsOnlyThePasswordDescriptor) {
    TempDir dir;
    dir.write("ppp/peers/work", "user alice\n");
    dir.write("hold", "");
    const std::string script = FakePppd(dir);
    PppdBackend backend({(dir / "ppp/peers").string(), script, (dir / "run").string()});
    const int leaked = ::dup2(::open(script.c_str(), O_RDONLY), 60);  // no close-on-exec
    const auto handle = backend.Dial("work", "alice", "pw");
    ASSERT_NE(handle, 0);
    for (int i = 0; i < 3000 && !std::filesystem::exists(dir / "holding"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a real child process
    std::vector<std::string> open;
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(handle) + "/fd";
    for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
        // The shell keeps its script open: that one is the shell's own.
        if (std::filesystem::read_symlink(it->path(), error) != std::filesystem::path(script))
            open.push_back(it->path().filename().string());
    }
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::string>{"0", "1", "2", "3"}));
    dir.write("go", "");
    WaitForEnd(backend, handle);
    EXPECT_EQ(ReadFile(dir / "password"), "pw");
    ::close(leaked);
}

// A pppd that ends without reading the password (here one larger than a pipe holds, so the
// write must wait for it) leaves the write failing, not this program killed by SIGPIPE.
TEST(PppdBackend, APppdThatDropsThePasswordDoesNotEndTheCaller) {
    TempDir dir;
    dir.write("ppp/peers/work", "user alice\n");
    dir.write("drop-password", "");
    PppdBackend backend({(dir / "ppp/peers").string(), FakePppd(dir), (dir / "run").string()});
    const auto handle = backend.Dial("work", "alice", std::string(1 << 20, 'p'));
    ASSERT_NE(handle, 0);
    WaitForEnd(backend, handle);
    EXPECT_EQ(ReadFile(dir / "password"), "");
}

TEST(PppdBackend, RefusesUnknownEntriesAndMapsExitCodes) {
    TempDir dir;
    dir.write("ppp/peers/work", "user alice\n");
    PppdBackend backend({(dir / "ppp/peers").string(), FakePppd(dir), (dir / "run").string()});
    for (const char* entry : {"", "..", "../peers/work", "missing"})
        EXPECT_EQ(backend.Dial(entry, "", ""), 0) << entry;

    // Every pppd exit is its own failure; only 19 (our password refused) passes through the
    // authenticating state, the sign the caller takes for "ask for the password again".
    struct Case {
        int exitCode;
        std::int32_t error;
    } cases[] = {{0, 629},  {1, 651},  {2, 720},  {3, 5},    {4, 651},  {5, 631},  {6, 633},
                 {7, 633},  {8, 678},  {9, 651},  {10, 734}, {11, 645}, {12, 629}, {13, 629},
                 {14, 651}, {15, 718}, {16, 628}, {17, 737}, {18, 692}, {19, 691}, {42, 651}};
    for (const auto& c : cases) {
        dir.write("exit-code", std::to_string(c.exitCode));
        const auto handle = backend.Dial("work", "alice", "");
        std::vector<std::int32_t> states;
        RasStatus status;
        for (int i = 0; i < 500 && status.state != RASCS_Disconnected; ++i) {
            status = backend.GetConnectStatus(handle);
            if (states.empty() || states.back() != status.state)
                states.push_back(status.state);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a real child process
        }
        EXPECT_EQ(status.errorCode, c.error) << "exit " << c.exitCode;
        EXPECT_FALSE(status.errorText.empty()) << "exit " << c.exitCode;
        const bool authenticating = std::count(states.begin(), states.end(), RASCS_Authenticate) > 0;
        EXPECT_EQ(authenticating, c.exitCode == 19) << "exit " << c.exitCode;
    }
    EXPECT_EQ(backend.GetConnectStatus(12345).state, RASCS_Disconnected);  // not ours
}

TEST(PppdBackend, UnavailableWithoutPppd) {
    TempDir dir;
    dir.write("ppp/peers/work", "user alice\n");
    PppdBackend backend({(dir / "ppp/peers").string(), (dir / "no-pppd").string(), (dir / "run").string()});
    EXPECT_FALSE(backend.Available());
    EXPECT_EQ(backend.Dial("work", "alice", "x"), 0);
}
