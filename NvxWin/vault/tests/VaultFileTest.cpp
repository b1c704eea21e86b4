// INVXWvault and INVXWVaultFile: whole-file loads and saves, modes, closing, and the error record.
#include <gtest/gtest.h>

#include <cerrno>

#include "nvx/qmvault/FaultSwitch.h"
#include "nvx/qmvault/TempVault.h"
#include "nvxwin/vault/INVXWvault.h"

namespace nvxwin {
namespace {

using nvx::qmvault::ScopedFaults;
using nvx::qmvault::TempVault;

// Fixed content in which every byte value appears: byte i is (31·i + 7) mod 256, e.g. i=0 gives 7,
// i=1 gives 38, i=8 gives 255, i=9 gives 30. As 31 is odd, each 256 consecutive bytes hold every
// value once, so the larger sizes include zero bytes that a load must keep.
std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 256);
    return bytes;
}

TEST(VaultFile, LoadReadsTheWholeFile) {
    TempVault vault;
    // Sizes cover empty, one byte, either side of 512, and several times 512.
    for (const size_t size : {0, 1, 511, 512, 1300, 4096}) {
        SCOPED_TRACE(size);
        vault.write("qmsuppt.txt", Bytes(size));
        INVXWvault access;
        // The file was written in lower case and opened in upper case: names match without regard
        // to case.
        const auto file = access.FileOpen("QMSUPPT.TXT", 0);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Status(), INVXWVaultFile::kStatusOpen);
        // A stale Buffer shows that a load replaces the content rather than adding to it.
        file->Buffer("stale");
        file->FileLoad();
        EXPECT_TRUE(file->FileClose());
        EXPECT_EQ(file->Status(), INVXWVaultFile::kStatusClosed);
        EXPECT_EQ(file->Size(), static_cast<int32_t>(size));
        EXPECT_EQ(file->Buffer(), Bytes(size));  // kept after the close
        EXPECT_EQ(file->ErrorCode(), 0);
    }
}

TEST(VaultFile, SaveReplacesTheFileAtClose) {
    TempVault vault;
    vault.write("NETWORK.INI", "[GENERAL]\r\nSMTP_SERVER=old\r\n");
    INVXWvault access;
    // Mode 1 is the save mode.
    const auto file = access.FileOpen("network.ini", 1);
    ASSERT_TRUE(file);
    file->Buffer(Bytes(3000));
    file->FileSave();
    // FileSave alone leaves the file as it was; the new content lands only at FileClose.
    EXPECT_EQ(vault.read("NETWORK.INI"), "[GENERAL]\r\nSMTP_SERVER=old\r\n");
    EXPECT_TRUE(file->FileClose());
    EXPECT_EQ(vault.read("NETWORK.INI"), Bytes(3000));

    // Dropping an open object closes it, which commits the save.
    {
        const auto again = access.FileOpen("NETWORK.INI", 1);
        // An empty Buffer saved and committed leaves an empty file.
        again->Buffer("");
        again->FileSave();
    }
    EXPECT_EQ(vault.read("NETWORK.INI"), "");
}

TEST(VaultFile, EachModeAllowsOnlyItsOperation) {
    TempVault vault;
    vault.write("BIOS.INI", "NewVersion=1.2\r\n");
    struct Case {
        int32_t mode;
        bool loadWorks, saveWorks;
    };
    ScopedFaults lax(nvx::qmvault::kAnyMode);  // lets mode 3 open, as a lax library would
    for (const Case c :
         {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}, Case{3, false, false}}) {
        SCOPED_TRACE(c.mode);
        INVXWvault access;
        auto file = access.FileOpen("BIOS.INI", c.mode);
        ASSERT_TRUE(file);
        file->Buffer("written");
        file->FileSave();
        // A refused operation sets kInvalidMode. The record is reset before the load, since later
        // calls do not clear it.
        EXPECT_EQ(file->ErrorCode(), c.saveWorks ? 0 : INVXWVaultFile::kInvalidMode);
        file->ErrorCode(0);
        file->ErrorDescription("");
        file->FileLoad();
        EXPECT_EQ(file->ErrorCode(), c.loadWorks ? 0 : INVXWVaultFile::kInvalidMode);
        EXPECT_EQ(file->ErrorDescription(), c.loadWorks ? "" : "Invalid file mode");
        EXPECT_EQ(file->Buffer(),
                  c.loadWorks ? "NewVersion=1.2\r\n" : "written");  // a refused load keeps Buffer
        EXPECT_TRUE(file->FileClose());
        file->Reopen();  // the same mode again
        EXPECT_EQ(file->Status(), INVXWVaultFile::kStatusOpen);
        EXPECT_TRUE(file->FileClose());
        EXPECT_EQ(vault.read("BIOS.INI"),
                  c.saveWorks ? "" : "NewVersion=1.2\r\n");  // the reopened "w" wrote nothing
        // Restores the file so the next mode starts from the same content.
        vault.write("BIOS.INI", "NewVersion=1.2\r\n");
    }
}

TEST(VaultFile, ModeThreePassesNoModeToTheLibrary) {
    TempVault vault;
    vault.write("BIOS.INI", "x");
    INVXWvault access;
    EXPECT_FALSE(access.FileOpen("BIOS.INI", 3));  // the library refuses an empty mode
    // A failed open sets -1 and "Cannot open file" with the name on the access object.
    EXPECT_EQ(access.ErrorCode(), -1);
    EXPECT_EQ(access.ErrorDescription(), "Cannot open file BIOS.INI");
}

TEST(VaultFile, ClosedFileIgnoresEverythingButReopen) {
    TempVault vault;
    vault.write("readme.txt", "readme");
    INVXWvault access;
    const auto file = access.FileOpen("readme.txt", 0);
    file->FileLoad();
    EXPECT_TRUE(file->FileClose());
    {
        // A second close, load or save does not reach the library (here: a missing one).
        ScopedFaults missing(nvx::qmvault::kMissing);
        EXPECT_FALSE(file->FileClose());
        file->FileLoad();
        file->FileSave();
        file->Reopen();
        EXPECT_EQ(file->ErrorCode(), -1);  // only Reopen tried
        EXPECT_EQ(file->ErrorDescription(), "Cannot open file readme.txt");
    }
    EXPECT_EQ(file->Buffer(), "readme");
    EXPECT_EQ(file->Size(), 6);
    EXPECT_EQ(file->Status(), INVXWVaultFile::kStatusClosed);

    vault.write("readme.txt", "changed");
    file->Reopen();
    EXPECT_EQ(file->Status(), INVXWVaultFile::kStatusOpen);
    file->FileLoad();
    EXPECT_EQ(file->Buffer(), "changed");
    EXPECT_EQ(file->ErrorCode(), -1);  // a success does not clear the record
    // Clear empties Buffer, but Size keeps the last loaded length, 7.
    file->Clear();
    EXPECT_EQ(file->Buffer(), "");
    EXPECT_EQ(file->Size(), 7);
}

TEST(VaultFile, ReadOnlyMembersIgnoreAssignments) {
    TempVault vault;
    vault.write("a.txt", "abc");
    INVXWvault access;
    const auto file = access.FileOpen("a.txt", 0);
    file->FileLoad();
    // Assignments to Size and Status have no effect, while ErrorCode and ErrorDescription take
    // what is set.
    file->Size(99);
    file->Status(1);
    EXPECT_EQ(file->Size(), 3);
    EXPECT_EQ(file->Status(), 0);
    file->ErrorCode(7);
    file->ErrorDescription("set by the caller");
    EXPECT_EQ(file->ErrorCode(), 7);
    EXPECT_EQ(file->ErrorDescription(), "set by the caller");

    EXPECT_FALSE(access.FileOpen("missing.txt", 0));
    // On the access object, by contrast, these assignments are ignored and the open failure stays
    // recorded.
    access.ErrorCode(0);
    access.ErrorDescription("");
    EXPECT_EQ(access.ErrorCode(), -1);
    EXPECT_EQ(access.ErrorDescription(), "Cannot open file missing.txt");
}

TEST(VaultFile, FailedCloseKeepsTheFileOpenAndTheOldContent) {
    TempVault vault;
    vault.write("config.sys", "old");
    INVXWvault access;
    const auto file = access.FileOpen("config.sys", 1);
    file->Buffer("new");
    file->FileSave();
    {
        ScopedFaults failing(nvx::qmvault::kCloseFails);
        // A failed close gives EIO, keeps the file open, and leaves the old content, since a save
        // is committed only at a successful close.
        EXPECT_FALSE(file->FileClose());
    }
    EXPECT_EQ(file->ErrorCode(), EIO);
    EXPECT_EQ(file->ErrorDescription(), "Unable to close file config.sys");
    EXPECT_EQ(file->Status(), INVXWVaultFile::kStatusOpen);
    EXPECT_EQ(vault.read("config.sys"), "old");
}

TEST(VaultFile, AFailedReadIsToldApartFromTheEndOfTheFile) {
    TempVault vault;
    vault.write("NETWORK.INI", "[GENERAL]\r\n");
    INVXWvault access;
    const auto file = access.FileOpen("NETWORK.INI", 0);
    {
        ScopedFaults failing(nvx::qmvault::kReadFails);
        file->FileLoad();
    }
    // ReadFailed tells a failed read apart from reaching the end of the file, without touching the
    // error record.
    EXPECT_TRUE(file->ReadFailed());
    EXPECT_EQ(file->ErrorCode(), 0);  // the error record stays as the library's calls define it
    // Reopening and loading again clears ReadFailed and gives the full content.
    file->Reopen();
    file->FileLoad();
    EXPECT_FALSE(file->ReadFailed());
    EXPECT_EQ(file->Buffer(), "[GENERAL]\r\n");
}

TEST(VaultFile, MissingLibrary) {
    TempVault vault;
    vault.write("readme.txt", "readme");
    ScopedFaults missing(nvx::qmvault::kMissing);
    INVXWvault access;
    EXPECT_FALSE(access.IsPresent());
    // Without the library, creation records 53 and a message naming QMVault.dll.
    EXPECT_EQ(access.ErrorCode(), 53);
    EXPECT_EQ(access.ErrorDescription(), "File not found: QMVault.dll");
    EXPECT_FALSE(access.FileOpen("readme.txt", 0));
    // A later open failure overwrites that record with -1.
    EXPECT_EQ(access.ErrorCode(), -1);
    EXPECT_EQ(access.ErrorDescription(), "Cannot open file readme.txt");
}

TEST(VaultFile, PresenceFollowsTheVaultFolder) {
    TempVault vault;
    INVXWvault access;
    EXPECT_FALSE(access.IsPresent()) << "an empty folder: nothing mounted there";
    vault.write("config.sys", "[MENU]\r\n");
    EXPECT_TRUE(access.IsPresent());
    // NVX_VAULT pointing at a folder that does not exist makes the Vault absent.
    nvx::test::ScopedEnv gone("NVX_VAULT", (vault.outside() / "absent").string());
    EXPECT_FALSE(access.IsPresent());
    EXPECT_EQ(access.ErrorCode(), 0);  // an absent Vault is an answer, not a failure
    EXPECT_FALSE(access.FileOpen("readme.txt", 0));
}

}  // namespace
}  // namespace nvxwin
