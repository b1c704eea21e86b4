#include "nvx/wsp/NvxWSp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nvx/test/TempDir.h"

using namespace nvx::wsp;
using nvx::test::ScopedEnv;

TEST(NvxWSp, AdministratorWhenRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    EXPECT_NE(RunningAsAdministrator(), 0);
}

TEST(NvxWSp, BiosPasswordAgainstSaltedHash) {
    const auto hash = HashBiosPassword("Secret 1");
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(hash.find("Secret"), std::string::npos);
    EXPECT_NE(hash, HashBiosPassword("Secret 1"));  // fresh salt each time

    {
        ScopedEnv none("NVX_BIOS_PASSWORD_HASH", std::nullopt);
        EXPECT_EQ(iAPP(), 0);
        EXPECT_EQ(preBoot(""), 0);
    }
    ScopedEnv set("NVX_BIOS_PASSWORD_HASH", hash);
    EXPECT_NE(iAPP(), 0);
    EXPECT_EQ(preBoot("Secret 1"), -1);
    EXPECT_EQ(preBoot("secret 1"), 0);
    EXPECT_EQ(preBoot(""), 0);
}

TEST(NvxWSp, MalformedHashesNeverMatch) {
    for (const char* hash : {"", "plain", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$1$zz$00",
                             "pbkdf2-sha256$0$00$00", "md5$1$00$00", "pbkdf2-sha256$1$00$"})
        EXPECT_FALSE(VerifyBiosPassword("", hash)) << hash;
}

TEST(NvxWSp, LoopbackAddressIsUpAndUnknownAddressIsNot) {
    EXPECT_EQ(isConnectionUp("127.0.0.1"), 0);
    EXPECT_EQ(isConnectionUp("203.0.113.77"), 1);
    EXPECT_EQ(isConnectionUp("not an address"), 1);
    const auto state = getNetInfo();
    EXPECT_TRUE(state == 1 || state == 2);
    EXPECT_EQ(freeMemorySP(), 0);
}

TEST(NvxWSp, ShutdownRunsTheConfiguredCommandWithoutAShell) {
    nvx::test::TempDir dir;
    const auto recorder = dir.write("recorder", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$(dirname \"$0\")/restarts\"\n");
    chmod(recorder.c_str(), 0755);
    ScopedEnv restart("NVX_RESTART_COMMAND", recorder.string() + " --reboot \"now;touch\" x");
    EXPECT_TRUE(Shutdown());
    EXPECT_EQ(nvx::test::ReadFile(dir / "restarts"), "--reboot|now;touch|x|");
    ScopedEnv missing("NVX_RESTART_COMMAND", (dir / "absent").string());
    EXPECT_FALSE(Shutdown());
}
