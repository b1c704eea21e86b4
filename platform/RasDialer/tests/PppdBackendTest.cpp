#include "nvx/ras/PppdBackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "nvx/test/TempDir.h"

using namespace nvx::ras;
using nvx::test::ReadFile;
using nvx::test::TempDir;

namespace {

// A stand-in pppd: records its arguments and whatever arrives on fd 3, then exits with the
// code in the file "exit-code" (0 when there is none).
std::string FakePppd(const TempDir& dir) {
    const auto script = dir.write("pppd",
                                  "#!/bin/sh\n"
                                  "d=$(dirname \"$0\")\n"
                                  "printf '%s\\n' \"$@\" > \"$d/args\"\n"
                                  "if [ -e /proc/self/fd/3 ]; then cat <&3 > \"$d/password\"; fi\n"
                                  "exit $(cat \"$d/exit-code\" 2>/dev/null || echo 0)\n");
    chmod(script.c_str(), 0755);
    return script.string();
}

RasStatus WaitForEnd(PppdBackend& backend, std::int32_t handle) {
    for (int i = 0; i < 500; ++i) {
        const auto status = backend.GetConnectStatus(handle);
        if (status.state == RASCS_Disconnected) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a real child process, not an injectable wait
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

TEST(PppdBackend, RefusesUnknownEntriesAndMapsExitCodes) {
    TempDir dir;
    dir.write("ppp/peers/work", "user alice\n");
    PppdBackend backend({(dir / "ppp/peers").string(), FakePppd(dir), (dir / "run").string()});
    for (const char* entry : {"", "..", "../peers/work", "missing"}) EXPECT_EQ(backend.Dial(entry, "", ""), 0) << entry;

    dir.write("exit-code", "19");
    const auto authFailed = WaitForEnd(backend, backend.Dial("work", "alice", ""));
    EXPECT_EQ(authFailed.errorCode, 0);
    dir.write("exit-code", "15");
    const auto noAnswer = WaitForEnd(backend, backend.Dial("work", "alice", ""));
    EXPECT_EQ(noAnswer.errorCode, 678);
    EXPECT_FALSE(noAnswer.errorText.empty());
    EXPECT_EQ(backend.GetConnectStatus(12345).state, RASCS_Disconnected);  // not ours
}

TEST(PppdBackend, UnavailableWithoutPppd) {
    TempDir dir;
    dir.write("ppp/peers/work", "user alice\n");
    PppdBackend backend({(dir / "ppp/peers").string(), (dir / "no-pppd").string(), (dir / "run").string()});
    EXPECT_FALSE(backend.Available());
    EXPECT_EQ(backend.Dial("work", "alice", "x"), 0);
}
