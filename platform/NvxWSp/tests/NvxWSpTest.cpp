/*
 * Tests the nvx::wsp functions through their results: the administrator check, the BIOS password
 * that is hashed, stored in a file and checked before boot, the hash format the verifier accepts,
 * the network and memory queries, and the restart command. The BiosPassword fixture points
 * NVX_BIOS_PASSWORD_FILE into a fresh temporary directory, so each of its tests starts with no
 * password. As the tests expect, preBoot gives -1 when the text is accepted and 0 when it is
 * refused, and iAPP is non-zero while a password is set.
 */
#include "nvx/wsp/NvxWSp.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "nvx/test/TempDir.h"
#include "nvx/wsp/BiosPasswordStore.h"

using namespace nvx::wsp;
using nvx::test::ScopedEnv;

// The check is asserted only for an effective user id of 0, so other runs are skipped.
TEST(NvxWSp, AdministratorWhenRoot) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    EXPECT_NE(RunningAsAdministrator(), 0);
}

class BiosPassword : public ::testing::Test {
protected:
    std::filesystem::path File() const { return dir / "etc/nvxwin/bios-password"; }

    // Members are built in declaration order, and the initializer of file reads dir, so dir must
    // stay declared first.
    nvx::test::TempDir dir;
    ScopedEnv file{"NVX_BIOS_PASSWORD_FILE", (dir / "etc/nvxwin/bios-password").string()};
    ScopedEnv legacy{"NVX_BIOS_PASSWORD_HASH", std::nullopt};
};

TEST_F(BiosPassword, NoneSetMeansTheEmptyTextIsAccepted) {
    EXPECT_EQ(iAPP(), 0);
    EXPECT_EQ(preBoot(""), -1);  // the caller asks for no password and passes empty text
    EXPECT_EQ(preBoot("guess"), 0);
    // The file is written at mode 0600, so the test sees the empty content rather than a refused
    // mode.
    std::filesystem::create_directories(File().parent_path());
    nvx::test::WriteFile(File(), "\n");  // an empty file: no password either
    chmod(File().c_str(), 0600);
    EXPECT_EQ(iAPP(), 0);
    EXPECT_EQ(preBoot(""), -1);
}

TEST_F(BiosPassword, AStoredHashInARootOnlyFile) {
    const auto hash = HashBiosPassword("Secret 1");
    // The rfind at position 0 is a starts-with check on the scheme and iteration count.
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$600000$", 0), 0u);
    EXPECT_EQ(hash.find("Secret"), std::string::npos);
    EXPECT_NE(hash, HashBiosPassword("Secret 1"));  // fresh salt each time

    ASSERT_EQ(StoreBiosPasswordHash(hash), "");
    struct stat info {};
    ASSERT_EQ(stat(File().c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits of st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(iAPP(), 0);
    EXPECT_EQ(preBoot("Secret 1"), -1);
    EXPECT_EQ(preBoot("secret 1"), 0);
    EXPECT_EQ(preBoot(""), 0);

    // A hash file others may read is refused, with the reason.
    chmod(File().c_str(), 0644);
    const auto stored = ReadStoredBiosPassword();
    EXPECT_TRUE(stored.set);
    EXPECT_NE(stored.problem.find("may be read by other users (mode 0644)"), std::string::npos)
        << stored.problem;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(preBoot("Secret 1"), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot be checked"), std::string::npos);
    EXPECT_NE(iAPP(), 0);

    // Storing an empty hash deletes the file rather than writing an empty one.
    ASSERT_EQ(StoreBiosPasswordHash(""), "");  // cleared
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(iAPP(), 0);
}

TEST_F(BiosPassword, TheOldSettingIsStillReadWithAWarning) {
    const auto hash = HashBiosPassword("Secret 1");
    ScopedEnv old("NVX_BIOS_PASSWORD_HASH", hash);
    ::testing::internal::CaptureStderr();
    EXPECT_NE(iAPP(), 0);
    EXPECT_EQ(preBoot("Secret 1"), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("bios_password_hash"), std::string::npos);
    // Once the file holds a hash, it wins.
    ASSERT_EQ(StoreBiosPasswordHash(HashBiosPassword("Other 2")), "");
    EXPECT_EQ(preBoot("Secret 1"), 0);
    EXPECT_EQ(preBoot("Other 2"), -1);
}

// A hash the verifier must refuse, even where its key would match: too few iterations, a short
// salt or key, or nothing usable.
TEST(NvxWSp, WeakOrMalformedHashesNeverMatch) {
    // Builds "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>" from the two bytes of "pw" and a
    // salt of bytes 7; for instance, a 16-byte salt gives 32 lowercase hex digits.
    const auto hashWith = [](int iterations, std::size_t saltBytes, std::size_t keyBytes) {
        std::vector<unsigned char> salt(saltBytes, 7), key(keyBytes);
        PKCS5_PBKDF2_HMAC("pw", 2, salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(key.size()), key.data());
        std::string text = "pbkdf2-sha256$" + std::to_string(iterations) + "$";
        char pair[3];
        // The comma operator first has snprintf write two hex digits and a NUL into pair, then
        // appends pair.
        for (auto b : salt) text += (std::snprintf(pair, sizeof pair, "%02x", b), pair);
        text += "$";
        for (auto b : key) text += (std::snprintf(pair, sizeof pair, "%02x", b), pair);
        return text;
    };
    // Only the first set of values is accepted; the next three derive a matching key but use fewer
    // iterations, a 4-byte salt or a 1-byte key.
    EXPECT_TRUE(VerifyBiosPassword("pw", hashWith(600000, 16, 32)));
    EXPECT_FALSE(VerifyBiosPassword("pw", hashWith(200000, 16, 32)));  // what this program once wrote
    EXPECT_FALSE(VerifyBiosPassword("pw", hashWith(600000, 4, 32)));
    EXPECT_FALSE(VerifyBiosPassword("pw", hashWith(600000, 16, 1)));
    // Covers an empty text, no fields, a non-numeric count, non-hex salt, zero iterations, another
    // scheme and an empty key; the hash is streamed so a failure names its case.
    for (const char* hash : {"", "plain", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$1$zz$00",
                             "pbkdf2-sha256$0$00$00", "md5$1$00$00", "pbkdf2-sha256$1$00$"})
        EXPECT_FALSE(VerifyBiosPassword("", hash)) << hash;
}

TEST(NvxWSp, LoopbackAddressIsUpAndUnknownAddressIsNot) {
    // isConnectionUp gives 0 for an address that answers, and 1 both for one that does not and for
    // text that is no address.
    EXPECT_EQ(isConnectionUp("127.0.0.1"), 0);
    EXPECT_EQ(isConnectionUp("203.0.113.77"), 1);
    EXPECT_EQ(isConnectionUp("not an address"), 1);
    const auto state = getNetInfo();
    EXPECT_TRUE(state == 1 || state == 2);
    EXPECT_EQ(freeMemorySP(), 0);
}

TEST(NvxWSp, ShutdownRunsTheConfiguredCommandWithoutAShell) {
    nvx::test::TempDir dir;
    // The script appends each argument it receives, followed by "|", to a "restarts" file beside
    // itself.
    const auto recorder =
        dir.write("recorder", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$(dirname \"$0\")/restarts\"\n");
    chmod(recorder.c_str(), 0755);
    ScopedEnv restart("NVX_RESTART_COMMAND", recorder.string() + " --reboot \"now;touch\" x");
    EXPECT_TRUE(Shutdown());
    // "now;touch" arrives as one argument with its semicolon and without its quotes, so the
    // command line was split on quotes and spaces but not run by a shell.
    EXPECT_EQ(nvx::test::ReadFile(dir / "restarts"), "--reboot|now;touch|x|");
    ScopedEnv missing("NVX_RESTART_COMMAND", (dir / "absent").string());
    EXPECT_FALSE(Shutdown());
}
