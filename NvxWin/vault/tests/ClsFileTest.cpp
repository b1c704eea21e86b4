// clsFile: copies between the Vault and local files, and the temporary copy's removal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "nvx/qmvault/FaultSwitch.h"
#include "nvx/qmvault/TempVault.h"
#include "nvxwin/vault/clsFile.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;
using nvx::qmvault::ScopedFaults;
using nvx::qmvault::TempVault;

// A Vault and a private temporary folder for the local copies.
struct ClsFileTest : ::testing::Test {
    TempVault vault;
    fs::path temp = vault.outside() / "tmp";
    nvx::test::ScopedEnv tmpdir{"TMPDIR", temp.string()};

    void SetUp() override { fs::create_directory(temp); }
    bool TempEmpty() const { return fs::is_empty(temp); }
};

TEST_F(ClsFileTest, GetFileCopiesEveryByteIntoATemporaryFileRemovedAfterwards) {
    vault.write("config.sys", "[MENU]\r\n");  // a Vault holds at least one of its own files
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 256);
    bytes.replace(100, 6, "\r\n\n\r\0\x1a", 6);
    vault.write("flashbio/info.ini", bytes);
    std::string local;
    {
        clsFile copy;
        ASSERT_TRUE(copy.getFile("FLASHBIO\\Info.ini", ""));
        local = copy.szOSPathName;
        EXPECT_EQ(fs::path(local).parent_path(), temp);
        EXPECT_TRUE(fs::path(local).filename().string().starts_with("_QM"));
        EXPECT_EQ(nvx::test::ReadFile(local), bytes);
        EXPECT_EQ(copy.szPathName, "FLASHBIO\\Info.ini");
        EXPECT_EQ(copy.dtDate, 0.0);
    }
    EXPECT_FALSE(fs::exists(local));
    EXPECT_TRUE(TempEmpty());
}

// A process that holds a copy of a Vault file, in a child: reports the copy's path, then waits
// until it is killed.
struct CopyHolder {
    pid_t pid = -1;
    std::string path;

    CopyHolder() {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(channel[0]);
            clsFile copy;
            copy.getFile("config.sys", "");
            (void)!::write(channel[1], copy.szOSPathName.data(), copy.szOSPathName.size());
            ::close(channel[1]);
            ::pause();
            ::_exit(0);
        }
        ::close(channel[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            path.append(buffer, static_cast<size_t>(n));
        ::close(channel[0]);
    }
    void Kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~CopyHolder() {
        if (pid > 0)
            Kill();
    }
};

// The copy of a process that was killed stays behind; the next process that makes a copy removes
// it, and leaves the copy of a process that still runs.
TEST_F(ClsFileTest, ACopyThatAKilledProcessLeftGoesWithTheNextProcesssFirstCopy) {
    vault.write("config.sys", "[MENU]\r\n");
    CopyHolder killed;
    ASSERT_TRUE(fs::exists(killed.path)) << killed.path;
    killed.Kill();
    EXPECT_TRUE(fs::exists(killed.path));
    CopyHolder running;
    ASSERT_TRUE(fs::exists(running.path)) << running.path;
    {
        clsFile copy;  // this process's first copy in the folder
        ASSERT_TRUE(copy.getFile("config.sys", ""));
        EXPECT_FALSE(fs::exists(killed.path));
        EXPECT_TRUE(fs::exists(running.path));
    }
    running.Kill();
}

TEST_F(ClsFileTest, FailedGetFileStillRemovesTheTemporaryFile) {
    vault.write("Network.ini", "[VaultConf]\r\nUSE_NET=NO\r\n");
    struct Case {
        const char* what;
        const char* name;
        uint32_t faults;
        bool vaultThere;
    };
    for (const Case c :
         {Case{"missing file", "QMDiags.ini", 0, true}, Case{"absent Vault", "Network.ini", 0, false},
          Case{"missing library", "Network.ini", nvx::qmvault::kMissing, true},
          Case{"failing library", "Network.ini", nvx::qmvault::kFailing, true}}) {
        SCOPED_TRACE(c.what);
        nvx::test::ScopedEnv vaultSetting("NVX_VAULT",
                                          c.vaultThere ? vault.path().string() : (temp / "absent").string());
        ScopedFaults faults(c.faults);
        {
            clsFile copy;
            EXPECT_FALSE(copy.getFile(c.name, ""));
            EXPECT_FALSE(copy.szOSPathName.empty());
            EXPECT_FALSE(TempEmpty());
        }
        EXPECT_TRUE(TempEmpty());
    }
}

TEST_F(ClsFileTest, NoTemporaryNameMeansNoCopy) {
    vault.write("Network.ini", "x");
    nvx::test::ScopedEnv nowhere("TMPDIR", (temp / "absent").string());
    clsFile copy;
    EXPECT_FALSE(copy.getFile("Network.ini", ""));
    EXPECT_EQ(copy.szOSPathName, "");
}

TEST_F(ClsFileTest, StoredNamesCarryOver) {
    vault.write("config.sys", "[MENU]\r\n");  // a Vault holds at least one of its own files
    vault.write("QMDiags.ini", "[Description]\r\nVersion=1\r\n");
    const std::string local = (temp / "diags.ini").string();
    clsFile copy;
    ASSERT_TRUE(copy.getFile("QMDiags.ini", local));
    EXPECT_EQ(copy.szOSPathName, local);
    vault.write("QMDiags.ini", "[Description]\r\nVersion=2\r\n");
    ASSERT_TRUE(copy.getFile("", local));  // the Vault name of the last copy
    EXPECT_EQ(nvx::test::ReadFile(local), "[Description]\r\nVersion=2\r\n");
    ASSERT_TRUE(copy.getFile());  // an empty local name always asks for a new temporary file
    EXPECT_EQ(fs::path(copy.szOSPathName).parent_path(), temp);
    EXPECT_EQ(nvx::test::ReadFile(copy.szOSPathName), "[Description]\r\nVersion=2\r\n");

    // A local file that cannot be created fails the copy.
    EXPECT_FALSE(copy.getFile("", (temp / "no" / "such" / "folder").string()));
}

TEST_F(ClsFileTest, PutFileReplacesTheVaultFile) {
    vault.write("BIOS.INI", "old");
    std::string bytes(2500, 'b');
    bytes[0] = '\0';
    const std::string local = (temp / "bios.ini").string();
    nvx::test::WriteFile(local, bytes);
    {
        clsFile copy;
        EXPECT_TRUE(copy.putFile(local, "bios.ini"));
        EXPECT_EQ(vault.read("BIOS.INI"), bytes);
        EXPECT_EQ(vault.entries(), std::vector<std::string>{"BIOS.INI"});

        // False when the Vault file cannot be opened, written or closed; the old one stays.
        for (const uint32_t fault : {nvx::qmvault::kOpenFails, nvx::qmvault::kWriteFails}) {
            ScopedFaults failing(fault);
            nvx::test::WriteFile(local, "other");
            EXPECT_FALSE(copy.putFile()) << fault;
        }
        EXPECT_EQ(vault.read("BIOS.INI"), bytes);

        // A missing local file is created empty, and so is the Vault file.
        const std::string missing = (temp / "missing.ini").string();
        EXPECT_TRUE(copy.putFile(missing, "new.ini"));
        EXPECT_EQ(vault.read("new.ini"), "");
        EXPECT_TRUE(fs::exists(missing));

        nvx::test::ScopedEnv gone("NVX_VAULT", (temp / "absent").string());
        EXPECT_FALSE(copy.putFile(local, "bios.ini"));
    }
    EXPECT_FALSE(fs::exists(temp / "bios.ini"));  // the last local name goes with the object
    EXPECT_TRUE(fs::exists(temp / "missing.ini"));
}

TEST_F(ClsFileTest, DelFile) {
    vault.write("errlevel.txt", "x");
    clsFile copy;
    copy.szPathName = "ERRLEVEL.TXT";
    EXPECT_TRUE(copy.delFile());
    EXPECT_FALSE(vault.exists("errlevel.txt"));
    EXPECT_FALSE(copy.delFile("errlevel.txt"));
    vault.write("other.txt", "x");
    ScopedFaults missing(nvx::qmvault::kMissing);
    EXPECT_FALSE(copy.delFile("other.txt"));
}

}  // namespace
}  // namespace nvxwin
