// A process killed in the middle of a Vault save leaves the old file or the new one, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "VaultIo.h"
#include "nvx/qmvault/TempVault.h"

namespace nvx::qmvault {
namespace {

std::string Version(char tag, size_t size) {
    std::string content(size, tag);
    for (size_t i = 0; i < size; i += 97) content[i] = static_cast<char>('0' + (i / 97) % 10);
    return content;
}

// Runs body in a child process that reports progress by writing bytes to the pipe it is given;
// the parent reads `progress` bytes, then kills the child with SIGKILL.
void KillAfterProgress(int progress, const std::function<void(int)>& body) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        body(channel[1]);
        ::_exit(0);
    }
    ::close(channel[1]);
    char byte;
    for (int i = 0; i < progress; ++i) ASSERT_EQ(::read(channel[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(channel[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

void Report(int channel) {
    (void)!::write(channel, "x", 1);
}

void Save(const std::string& name, const std::string& content, int channel) {
    const uint32_t handle = waVault_fopen(name.c_str(), "w");
    for (size_t done = 0; done < content.size(); done += 65536) {
        waVault_fwrite(content.data() + done, 1,
                       static_cast<int32_t>(std::min<size_t>(65536, content.size() - done)), handle);
    }
    Report(channel);  // everything written, the close comes next
    waVault_fclose(handle);
}

TEST(VaultCrash, KilledBeforeTheCloseLeavesTheOldFile) {
    TempVault vault;
    const std::string old = Version('o', 3 << 20);
    vault.write("flashbio/BIOS.ROM", old);

    KillAfterProgress(1, [](int channel) {
        const std::string fresh = Version('n', 4 << 20);
        const uint32_t handle = waVault_fopen("FLASHBIO\\bios.rom", "w");
        waVault_fwrite(fresh.data(), 1, static_cast<int32_t>(fresh.size()), handle);
        Report(channel);
        ::pause();  // never closes
    });

    // The dead writer's temporary file is gone as soon as a process opens the Vault (this one
    // has not before), even one that only reads, in a folder nobody writes to again.
    EXPECT_EQ(vault.entries("flashbio").size(), 2u);
    EXPECT_FALSE(ReadVault("BIOS.INI"));
    EXPECT_EQ(vault.entries("flashbio"), (std::vector<std::string>{"BIOS.ROM"}));
    EXPECT_EQ(ReadVault("flashbio\\bios.rom"), old);
    waVault_finddata data{};
    const uint32_t search = waVault_findfirstEx("flashbio\\*", &data);
    EXPECT_STREQ(data.name, "BIOS.ROM");
    EXPECT_EQ(waVault_findnextEx(search, &data), -1);
}

TEST(VaultCrash, KilledAroundTheCloseLeavesOneWholeVersion) {
    TempVault vault;
    const std::string first = Version('A', 2 << 20);
    const std::string second = Version('B', (2 << 20) + 4321);
    vault.write("qmsuppt.txt", first);

    // The writer saves the two versions in turn; each round kills it at another save, right as
    // the close begins.
    for (int saves = 1; saves <= 6; ++saves) {
        SCOPED_TRACE(saves);
        KillAfterProgress(saves, [&](int channel) {
            for (int i = 1;; ++i) Save("QMSUPPT.TXT", i % 2 ? second : first, channel);
        });
        const auto now = ReadVault("qmsuppt.txt");
        ASSERT_TRUE(now.has_value());
        EXPECT_TRUE(*now == first || *now == second) << "partial file of " << now->size() << " bytes";
        const auto names = vault.entries();
        EXPECT_EQ(std::count(names.begin(), names.end(), "qmsuppt.txt"), 1) << "the file was lost";
    }
}

}  // namespace
}  // namespace nvx::qmvault
