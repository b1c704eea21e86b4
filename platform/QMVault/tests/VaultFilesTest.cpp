// Reading, writing, appending, closing and deleting Vault files, and the fault switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "VaultIo.h"
#include "nvx/qmvault/FaultSwitch.h"
#include "nvx/qmvault/TempVault.h"
#include "nvx/qmvault/VaultMount.h"

namespace nvx::qmvault {
namespace {

// The 1300 bytes come back in 512-byte requests as 512, 512, then 1300 − 1024 = 276, and the next
// call gives 0, which ends the loop.
TEST(VaultFiles, ReadsInChunksFromTheStart) {
    TempVault vault;
    std::string content(1300, '\0');
    // Byte i is i*7 cut to a char; since 7 and 256 share no factor, every byte value appears, zero
    // included, so the read is checked to pass any byte through.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    vault.write("qmsuppt.txt", content);

    const uint32_t handle = waVault_fopen("qmsuppt.txt", "r");
    ASSERT_NE(handle, 0u);
    char chunk[1024];
    std::vector<int32_t> counts;
    std::string got;
    // The count is of items of the given size; with size 1 it is a byte count, and the loop stops
    // on the first result that is not positive.
    for (int32_t n; (n = waVault_fread(chunk, 1, 512, handle)) > 0;) {
        counts.push_back(n);
        got.append(chunk, n);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{512, 512, 276}));
    EXPECT_EQ(got, content);
    EXPECT_EQ(waVault_fread(chunk, 1, 512, handle), 0);  // still at the end
    EXPECT_EQ(waVault_fwrite("x", 1, 1, handle), 0);     // not open for writing
    EXPECT_EQ(waVault_fclose(handle), 0);
    EXPECT_EQ(vault.read("qmsuppt.txt"), content);
}

// The new content stays out of sight until waVault_fclose, and the replaced file keeps its
// permission bits.
TEST(VaultFiles, WriteReplacesTheFileOnlyAtClose) {
    TempVault vault;
    vault.write("config.sys", "old content");
    ::chmod((vault.path() / "config.sys").c_str(), 0640);

    const uint32_t handle = waVault_fopen("CONFIG.SYS", "w");
    ASSERT_NE(handle, 0u);
    // The result counts whole items as C fwrite does: one item of 4 bytes gives 1, and seven items
    // of 1 byte give 7.
    EXPECT_EQ(waVault_fwrite("new ", 4, 1, handle), 1);
    EXPECT_EQ(waVault_fwrite("content", 1, 7, handle), 7);
    EXPECT_EQ(waVault_fread(nullptr, 1, 1, handle), -1);  // not open for reading
    // Until the close, readers see the old file whole, and the pending file is nowhere to be found.
    EXPECT_EQ(ReadVault("config.sys"), "old content");
    EXPECT_EQ(vault.entries().size(), 2u);  // the file and the hidden temporary one
    waVault_finddata data{};
    // Only config.sys is listed, though two entries are on disk, so the search leaves out the
    // pending temporary file.
    const uint32_t search = waVault_findfirstEx("*", &data);
    EXPECT_STREQ(data.name, "config.sys");
    EXPECT_EQ(waVault_findnextEx(search, &data), -1);

    EXPECT_EQ(waVault_fclose(handle), 0);
    EXPECT_EQ(vault.read("config.sys"), "new content");
    EXPECT_EQ(vault.entries(), std::vector<std::string>{"config.sys"});
    struct stat info {};
    ASSERT_EQ(::stat((vault.path() / "config.sys").c_str(), &info), 0);
    // 0640 is what the chmod above gave the old file before it was replaced.
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the old file's permissions carry over

    // Its read and write bits only: a set-uid program planted under a Vault name stays no program.
    vault.write("NETWORK.INI", "[x]\n");
    ::chmod((vault.path() / "NETWORK.INI").c_str(), 06777);
    // The old file had set-uid, set-gid, sticky and every execute bit; after the save only 0666
    // remains of 07777.
    ASSERT_EQ(WriteVault("network.ini", "[y]\n"), 0);
    ASSERT_EQ(::stat((vault.path() / "NETWORK.INI").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);

    // A new file appears at close; writing nothing makes an empty file.
    const uint32_t empty = waVault_fopen("empty.txt", "wb");
    ASSERT_NE(empty, 0u);
    // A new name does not exist on disk before the close either.
    EXPECT_FALSE(vault.exists("empty.txt"));
    EXPECT_EQ(waVault_fclose(empty), 0);
    EXPECT_EQ(ReadVault("empty.txt"), "");
}

TEST(VaultFiles, AppendKeepsTheOldContent) {
    TempVault vault;
    vault.write("log.txt", "one\r\n");
    // The name differs in case from the stored log.txt, yet the append goes to that file, and no
    // second file appears among the entries below.
    ASSERT_EQ(WriteVault("LOG.TXT", "two\r\n", "a"), 0);
    EXPECT_EQ(vault.read("log.txt"), "one\r\ntwo\r\n");
    ASSERT_EQ(WriteVault("new.txt", "first", "a"), 0);  // appending to nothing creates the file
    EXPECT_EQ(vault.read("new.txt"), "first");
    EXPECT_EQ(vault.entries(), (std::vector<std::string>{"log.txt", "new.txt"}));
}

// "R" is refused though "r" is accepted, so the mode letters are matched with their case.
TEST(VaultFiles, ModesOtherThanReadWriteAppendAreRefused) {
    TempVault vault;
    vault.write("a.txt", "x");
    for (const char* mode : {"", "r+", "w+", "x", "rw", "R"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(waVault_fopen("a.txt", mode), 0u);
    }
    // A null mode or a null name gives 0, the same as any other refusal.
    EXPECT_EQ(waVault_fopen("a.txt", nullptr), 0u);
    EXPECT_EQ(waVault_fopen(nullptr, "r"), 0u);
}

TEST(VaultFiles, HandlesAreDistinctAndDieAtClose) {
    TempVault vault;
    vault.write("a.txt", "ab");
    std::set<uint32_t> seen;
    for (int i = 0; i < 3; ++i) {
        const uint32_t handle = waVault_fopen("a.txt", "r");
        ASSERT_NE(handle, 0u);
        // Each open gives a handle not seen before in this loop, even after the earlier ones were
        // closed.
        EXPECT_TRUE(seen.insert(handle).second);
        EXPECT_EQ(waVault_fgetc(handle), 'a');
        EXPECT_EQ(waVault_fgetc(handle), 'b');
        EXPECT_EQ(waVault_fgetc(handle), -1);
        EXPECT_EQ(waVault_fclose(handle), 0);
        EXPECT_EQ(waVault_fclose(handle), -1);  // a closed handle is unknown
        EXPECT_EQ(waVault_fgetc(handle), -1);
    }
    const uint32_t out = waVault_fopen("b.txt", "w");
    // Only the low byte of 0x1FF is written, and that byte, 0xFF, is what the call returns.
    EXPECT_EQ(waVault_fputc(0x1FF, out), 0xFF);
    EXPECT_EQ(waVault_fputc('z', out), 'z');
    // Reading from a handle opened for writing gives -1.
    EXPECT_EQ(waVault_fgetc(out), -1);
    EXPECT_EQ(waVault_fclose(out), 0);
    EXPECT_EQ(vault.read("b.txt"), "\xFFz");
}

TEST(VaultFiles, DeleteRemovesOnlyRegularFiles) {
    TempVault vault;
    vault.write("BIOS/old.bin", "x");
    EXPECT_EQ(waVault_delete("bios\\OLD.BIN"), 0);
    EXPECT_FALSE(vault.exists("BIOS/old.bin"));
    // The file is already gone, so a second delete of the same name fails.
    EXPECT_NE(waVault_delete("bios\\OLD.BIN"), 0);
    // A folder is not deleted, even though the name is found.
    EXPECT_NE(waVault_delete("BIOS"), 0);
    EXPECT_TRUE(vault.exists("BIOS"));
}

TEST(VaultFiles, FailedWriteOrCloseKeepsTheOldFile) {
    TempVault vault;
    vault.write("NETWORK.INI", "old");
    {
        const uint32_t handle = waVault_fopen("NETWORK.INI", "w");
        ASSERT_NE(handle, 0u);
        // The fault is set after the open, so only the write and the close meet it; it lasts until
        // the end of the block.
        ScopedFaults faults(kWriteFails);
        EXPECT_EQ(waVault_fwrite("new", 1, 3, handle), 0);
        EXPECT_NE(waVault_fclose(handle), 0);
    }
    {
        const uint32_t handle = waVault_fopen("NETWORK.INI", "w");
        EXPECT_EQ(waVault_fwrite("new", 1, 3, handle), 3);
        ScopedFaults faults(kCloseFails);
        // The failed close reports EIO, the errno value of an I/O error.
        EXPECT_EQ(waVault_fclose(handle), EIO);
        EXPECT_EQ(waVault_fclose(handle), -1);  // the handle is gone all the same
    }
    EXPECT_EQ(vault.read("NETWORK.INI"), "old");
    // Neither failed save leaves its temporary file behind.
    EXPECT_EQ(vault.entries(), std::vector<std::string>{"NETWORK.INI"});  // no temporary file left
}

TEST(VaultFiles, NewFilesAreNeverWritableByOthers) {
    TempVault vault;
    vault.write("shared.txt", "old");
    ::chmod((vault.path() / "shared.txt").c_str(), 0664);
    // With umask 0 the modes below are the ones the library asks for, not narrowed by the process;
    // the old umask is restored before any check.
    const mode_t previous = ::umask(0);
    EXPECT_EQ(WriteVault("new.txt", "x"), 0);
    EXPECT_EQ(WriteVault("appended.txt", "x", "a"), 0);
    EXPECT_EQ(WriteVault("shared.txt", "new"), 0);
    ::umask(previous);
    const auto mode = [&](const char* name) {
        struct stat info {};
        ::stat((vault.path() / name).c_str(), &info);
        return info.st_mode & 07777;
    };
    // Neither a new file nor one created by appending gives write rights to the group or to
    // others.
    EXPECT_EQ(mode("new.txt"), 0644u);
    EXPECT_EQ(mode("appended.txt"), 0644u);
    EXPECT_EQ(mode("shared.txt"), 0664u);  // a replaced file keeps what it had
}

// The system's reason for a failure reaches the caller in errno, from a real full or read-only
// file system.
TEST(VaultFiles, FullOrReadOnlyVaultSaysWhy) {
    // The attempt runs in a child, so it reports everything in its text and not through
    // assertions.
    TempVault vault;
    vault.write("config.sys", "old");
    const auto attempt = [] {
        std::string report = "read:" + ReadVault("config.sys").value_or("(none)");
        errno = 0;
        const uint32_t handle = waVault_fopen("config.sys", "w");
        if (handle == 0)
            return report + " open:" + std::strerror(errno);
        // On the full tmpfs the open still succeeds because empty files can be made; these 64 KiB
        // have no room, so the close reports ENOSPC and the old file stays. On the read-only tmpfs
        // the open fails at once with EROFS.
        const std::string content(64 * 1024, 'x');
        waVault_fwrite(content.data(), 1, static_cast<int32_t>(content.size()), handle);
        return report + " close:" + std::strerror(waVault_fclose(handle)) +
               " after:" + ReadVault("config.sys").value_or("(none)");
    };
    // Each call copies the Vault's files into its own tmpfs in a child, so neither scenario
    // changes the real folder, as the last check shows.
    const auto full = InVaultThatIs(VaultState::Full, vault.path(), attempt);
    const auto readOnly = InVaultThatIs(VaultState::ReadOnly, vault.path(), attempt);
    // Either result is empty when the child could not make its mount.
    if (!full || !readOnly)
        GTEST_SKIP() << "no mount namespaces here";
    EXPECT_EQ(*full, std::string("read:old close:") + std::strerror(ENOSPC) + " after:old");
    EXPECT_EQ(*readOnly, std::string("read:old open:") + std::strerror(EROFS));
    EXPECT_EQ(vault.read("config.sys"), "old");
}

TEST(VaultFiles, FaultSwitch) {
    TempVault vault;
    vault.write("readme.txt", "text");
    vault.write("config.sys", "[MENU]\r\n");  // a Vault holds at least one of its own files
    // With no fault set the library counts as loaded; each block below sets one fault and checks
    // what the library then refuses.
    EXPECT_TRUE(LibraryLoaded());
    {
        ScopedFaults faults(kMissing);
        EXPECT_FALSE(LibraryLoaded());
        EXPECT_EQ(waVault_is_present(), 0);
        EXPECT_EQ(waVault_fopen("readme.txt", "r"), 0u);
        EXPECT_NE(waVault_delete("readme.txt"), 0);
    }
    {
        ScopedFaults faults(kFailing);
        EXPECT_TRUE(LibraryLoaded());
        EXPECT_NE(waVault_is_present(), 0);
        EXPECT_EQ(waVault_fopen("readme.txt", "r"), 0u);
        // -100 is the value WriteVault gives when the open itself is refused, so the open failed,
        // not the write or the close.
        EXPECT_EQ(WriteVault("other.txt", "x"), -100);
        EXPECT_NE(waVault_delete("readme.txt"), 0);
    }
    {
        ScopedFaults faults(kNotPresent);
        EXPECT_EQ(waVault_is_present(), 0);
    }
    {
        ScopedFaults faults(kAnyMode);
        // kAnyMode lets an empty mode through, which is refused without it.
        const uint32_t handle = waVault_fopen("readme.txt", "");
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(waVault_fclose(handle), 0);
    }
    // No fault is left set once the blocks end, and the file reads as before.
    EXPECT_EQ(Faults(), kNoFault);
    EXPECT_EQ(ReadVault("readme.txt"), "text");
}

// A Vault folder that other users can write is no Vault: what they plant there would be read and
// rewritten with root's rights.
TEST(VaultFiles, AFolderOtherUsersCanWriteIsRefusedWithTheReason) {
    TempVault vault;
    vault.write("NETWORK.INI", "[Network]\n");
    // Each mode gives write rights to the group (0775), to others (0757) or to both (0777), and
    // each is refused with the same reason.
    for (const mode_t mode : {0777, 0775, 0757}) {
        ::chmod(vault.path().c_str(), mode);
        EXPECT_EQ(waVault_is_present(), 0) << std::oct << mode;
        EXPECT_EQ(waVault_fopen("NETWORK.INI", "w"), 0u);
        EXPECT_EQ(
            VaultNotPresentReason(),
            vault.path().string() +
                " can be written by other users: the Vault must be a folder that only its owner can write "
                "(mode 755 or stricter)");
    }
    ::chmod(vault.path().c_str(), 0755);
    // At 0755 the folder is a Vault again, since it holds NETWORK.INI, one of the Vault's own
    // files.
    EXPECT_EQ(waVault_is_present(), 1);
}

}  // namespace
}  // namespace nvx::qmvault
