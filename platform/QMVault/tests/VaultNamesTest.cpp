// How Vault names are found: without regard to case, component by component, and never outside
// the Vault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "VaultIo.h"
#include "nvx/qmvault/TempVault.h"

namespace nvx::qmvault {
namespace {

namespace fs = std::filesystem;

TEST(VaultNames, AnyCaseFindsTheOneFile) {
    TempVault vault;
    vault.write("Network.ini", "[GENERAL]\r\n");
    vault.write("flashbio/Info.INI", "[Requirements]\r\n");

    EXPECT_EQ(ReadVault("NETWORK.INI"), "[GENERAL]\r\n");
    EXPECT_EQ(ReadVault("network.ini"), "[GENERAL]\r\n");
    EXPECT_EQ(ReadVault("FLASHBIO\\info.ini"), "[Requirements]\r\n");
    // "/" works as a folder separator as well as "\\".
    EXPECT_EQ(ReadVault("FlashBio/INFO.ini"), "[Requirements]\r\n");  // a slash separates too

    // Writing under another case replaces the existing file and keeps its name.
    ASSERT_EQ(WriteVault("NETWORK.INI", "new"), 0);
    // Only one entry for the file remains, still spelled as it was stored.
    EXPECT_EQ(vault.entries(), (std::vector<std::string>{"Network.ini", "flashbio"}));
    EXPECT_EQ(vault.read("Network.ini"), "new");

    // A new file keeps the case it is given, in the folder found without regard to case.
    ASSERT_EQ(WriteVault("FLASHBIO\\New.Bin", "x"), 0);
    // New.Bin goes into the existing folder flashbio, reached by the name FLASHBIO.
    EXPECT_EQ(vault.entries("flashbio"), (std::vector<std::string>{"Info.INI", "New.Bin"}));
}

// Two files differ only by case: the name spelled exactly is chosen before any other match.
TEST(VaultNames, ExactMatchWinsOverOtherCase) {
    TempVault vault;
    vault.write("readme.txt", "lower");
    vault.write("README.TXT", "upper");
    EXPECT_EQ(ReadVault("README.TXT"), "upper");
    EXPECT_EQ(ReadVault("readme.txt"), "lower");
}

TEST(VaultNames, MissingFileOrFolder) {
    TempVault vault;
    errno = 0;
    EXPECT_EQ(waVault_fopen("absent.txt", "r"), 0u);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // Writing only creates the file, so a missing folder fails with ENOENT, the same as a missing
    // file.
    EXPECT_EQ(waVault_fopen("nofolder\\new.txt", "w"), 0u);  // folders are never created
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(waVault_delete("absent.txt"), 0);
    vault.write("sub/file.txt", "x");
    // A folder is refused by open for reading and for writing, and by delete, and what it holds is
    // left as it was.
    EXPECT_EQ(waVault_fopen("sub", "r"), 0u);  // a folder is not a file
    EXPECT_EQ(waVault_fopen("sub", "w"), 0u);
    EXPECT_NE(waVault_delete("sub"), 0);
    EXPECT_TRUE(vault.exists("sub/file.txt"));
}

// The names try parent steps, absolute and drive paths, server shares, a stream suffix, empty or
// doubled parts, a trailing separator, wildcards and links. Even names that would stay inside,
// such as "sub\\..\\sub\\inner.txt", ".\\sub\\inner.txt" and innerlink, which points into the
// Vault, are refused, so dot parts and links are refused where they appear, not only where they
// lead.
TEST(VaultNames, NamesThatLeaveTheVaultAreRefused) {
    TempVault vault;
    test::WriteFile(vault.outside() / "secret.txt", "outside");
    fs::create_directory(vault.outside() / "elsewhere");
    test::WriteFile(vault.outside() / "elsewhere" / "passwd", "outside");
    vault.write("sub/inner.txt", "inside");
    fs::create_directory_symlink(vault.outside() / "elsewhere", vault.path() / "linkdir");
    fs::create_symlink(vault.outside() / "secret.txt", vault.path() / "linkfile.txt");
    fs::create_directory_symlink(vault.path() / "sub", vault.path() / "innerlink");

    const std::string outsideAbsolute = (vault.outside() / "secret.txt").string();
    for (const std::string& name : std::vector<std::string>{
             "..\\secret.txt", "sub\\..\\..\\secret.txt", "sub\\..\\sub\\inner.txt", ".\\sub\\inner.txt",
             "\\etc\\passwd", "/etc/passwd", "\\\\server\\share\\x", "C:\\x", "C:x", "sub\\inner.txt:stream",
             "", "sub\\\\inner.txt", "sub\\", "linkdir\\passwd", "LINKDIR\\passwd", "linkfile.txt",
             "innerlink\\inner.txt", "sub\\in*.txt", outsideAbsolute}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(waVault_fopen(name.c_str(), "r"), 0u);
        EXPECT_EQ(waVault_fopen(name.c_str(), "w"), 0u);
        EXPECT_EQ(waVault_fopen(name.c_str(), "a"), 0u);
        EXPECT_NE(waVault_delete(name.c_str()), 0);
    }
    // Nothing outside changed, the inner file kept its content and the link is still a link.
    EXPECT_EQ(test::ReadFile(vault.outside() / "secret.txt"), "outside");
    EXPECT_EQ(test::ReadFile(vault.outside() / "elsewhere" / "passwd"), "outside");
    EXPECT_EQ(vault.read("sub/inner.txt"), "inside");
    EXPECT_TRUE(fs::is_symlink(vault.path() / "linkfile.txt"));
    EXPECT_EQ(fs::directory_iterator(vault.outside() / "elsewhere")->path().filename(), "passwd");
}

TEST(VaultNames, NamesAFatPartitionCannotHoldAreRefusedAtOpen) {
    TempVault vault;
    vault.write("sub/inner.txt", "inside");
    const std::string longest(255, 'n');
    // Refused are names with a trailing dot or space, in a folder part too; device names in any
    // case, with or without an extension, including COM0, LPT0, CLOCK$, CONIN$ and CONOUT$; and a
    // part of 256 characters, one more than the longest allowed.
    for (const std::string& name : std::vector<std::string>{
             "config.sys.", "config.sys ", "sub.\\inner.txt", "sub \\inner.txt", "CON", "con.txt", "Nul",
             "sub\\PRN.LOG", "aux", "COM1", "lpt9.txt", "CLOCK$", "conin$.txt", "CONOUT$", "COM0", "lpt0.log",
             "CON\\x.txt", longest + "n", longest + "n\\x.txt"}) {
        SCOPED_TRACE(name);
        for (const char* mode : {"r", "w", "a"}) {
            errno = 0;
            EXPECT_EQ(waVault_fopen(name.c_str(), mode), 0u);
            EXPECT_EQ(errno, EINVAL);  // refused as a name, before anything is looked up
        }
    }
    // None of the refused names made a file or a folder.
    EXPECT_EQ(vault.entries(), std::vector<std::string>{"sub"});
    EXPECT_EQ(vault.entries("sub"), std::vector<std::string>{"inner.txt"});
    // Names that only resemble them are ordinary files.
    for (const std::string& name : {std::string("CONFIG.SYS"), std::string("COM10.TXT"),
                                    std::string("LPT.TXT"), std::string(".hidden"), longest}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteVault(name, "x"), 0);
        EXPECT_EQ(ReadVault(name), "x");
    }
}

TEST(VaultNames, PresenceNeedsAWritableFolder) {
    TempVault vault;
    // A folder without any of the Vault's own files is a mount point with nothing mounted.
    vault.write("readme.txt", "not one of them");
    EXPECT_EQ(waVault_is_present(), 0);
    EXPECT_NE(VaultNotPresentReason().find("holds none of the Vault's files"), std::string::npos);
    for (const char* name : {"qmsuppt.txt", "Network.ini", "BIOS.INI", "CONFIG.SYS"}) {
        vault.write(name, "");
        EXPECT_NE(waVault_is_present(), 0) << name;
        EXPECT_EQ(VaultNotPresentReason(), "");
        // The file is removed so that each name is shown to be enough on its own.
        fs::remove(vault.path() / name);
    }
    vault.write("config.sys", "");
    EXPECT_NE(waVault_is_present(), 0);
    {
        // For this block NVX_VAULT points at a folder that does not exist, in place of the one
        // TempVault set.
        test::ScopedEnv missing("NVX_VAULT", (vault.outside() / "nowhere").string());
        EXPECT_EQ(waVault_is_present(), 0);
        EXPECT_EQ(waVault_fopen("x.txt", "w"), 0u);
    }
    {
        test::ScopedEnv file("NVX_VAULT", (vault.outside() / "plain").string());
        test::WriteFile(vault.outside() / "plain", "");
        EXPECT_EQ(waVault_is_present(), 0);
    }
    {
        test::ScopedEnv empty("NVX_VAULT", "");
        EXPECT_EQ(waVault_is_present(), 0);
    }
    if (::geteuid() != 0) {  // root may write anywhere
        // Owner read and search rights without write: the folder holds config.sys but no longer
        // counts as present.
        fs::permissions(vault.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(waVault_is_present(), 0);
        fs::permissions(vault.path(), fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace nvx::qmvault
