// The installer under stress. The real program killed at random moments of a real installation:
// whatever the moment, the next start finds the package wholly old or wholly new, byte for byte,
// with QMDiags.ini naming the version the files are. A package of thousands of files, installed
// without reading a folder once per file; and one of many small files on a small file system,
// refused before anything is written because its clusters do not fit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "nvx/qmvault/FaultSwitch.h"
#include "nvx/qmvault/TempVault.h"
#include "nvx/qmvault/VaultMount.h"
#include "nvx/synapse/CatalogBuilder.h"
#include "nvx/synapse/PackageInstaller.h"
#include "nvx/synapse/PrivateFolder.h"
#include "nvx/synapse/Sha256.h"
#include "nvx/synapse/StagingFolder.h"
#include "nvx/system/Paths.h"
#include "nvx/system/TempFiles.h"
#include "nvx/test/TempDir.h"

extern char** environ;

using namespace nvx::synapse;
namespace fs = std::filesystem;

namespace {

constexpr int kReplaced = 150, kAdded = 350, kRemoved = 40;

std::string Body(const std::string& tag, int i) {
    return tag + " " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7) * 300, 'x');
}

// The Vault before: version 4.1 with its tools; the package: version 4.2, replacing some tools,
// adding many, removing a few, with its own NETWORK.INI.
void WriteOldVault(const nvx::test::TempDir& vault) {
    vault.write("QMDiags.ini", "[Description]\r\nName=QM Norvex\r\nVersion=4.1\r\n");
    vault.write("NETWORK.INI", "[WEB]\r\nMASTER_CATALOG_URL=http://old/\r\n");
    for (int i = 0; i < kReplaced; ++i) vault.write("DIAG/T" + std::to_string(i) + ".EXE", Body("old", i));
    for (int i = 0; i < kRemoved; ++i) vault.write("DIAG/OLD" + std::to_string(i) + ".BIN", Body("gone", i));
    fs::create_directories(vault.path() / "DATA");
}

void WritePackageFolder(const nvx::test::TempDir& folder) {
    folder.write("NETWORK.INI", "[WEB]\r\nMASTER_CATALOG_URL=http://new/\r\n");
    for (int i = 0; i < kReplaced; ++i) folder.write("DIAG/t" + std::to_string(i) + ".exe", Body("new", i));
    for (int i = 0; i < kAdded; ++i) folder.write("DATA/N" + std::to_string(i) + ".DAT", Body("added", i));
    nlohmann::json remove = nlohmann::json::array();
    for (int i = 0; i < kRemoved; ++i) remove.push_back("DIAG\\OLD" + std::to_string(i) + ".BIN");
    folder.write("nvx-package.json", nlohmann::json{{"remove", remove}}.dump());
}

// A staged package as the engine leaves it.
std::string Stage(const fs::path& archive) {
    const std::string folder = *MakePrivateFolder(nvx::sys::TempPath(), kStagingPrefix);
    fs::copy_file(archive, fs::path(folder) / kStagedArchive);
    nvx::test::WriteFile(
        fs::path(folder) / kStagedManifest,
        nlohmann::json{{"version", "4.2"}, {"sha256", *Sha256OfFile(archive.string())}}.dump());
    return folder;
}

// The installer program on a folder, in a process group of its own (as a terminal's job is).
pid_t StartInstaller(const std::string& folder, const std::string& errors = "/dev/null") {
    const std::string program = nvx::sys::ProgramFolder() + "/nvx-install-package";
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool Running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

std::size_t CountFiles(const fs::path& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// The staging folders of the temporary folder that an installer took (read their install.json).
// One it was killed before taking is a package still waiting for its installer.
std::size_t TakenStagingFolders() {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(nvx::sys::TempPath()))
        if (entry.path().filename().string().rfind(kStagingPrefix, 0) == 0 &&
            !fs::exists(entry.path() / kStagedManifest))
            ++count;
    return count;
}

// A memory file system when there is one: the rounds then cost no disk syncs.
std::optional<std::string> MemoryFolder() {
    struct stat info {};
    if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0)
        return std::string("/dev/shm");
    const char* temp = std::getenv("TMPDIR");
    return temp ? std::optional<std::string>(temp) : std::nullopt;
}

class InstallerKill : public ::testing::Test {
protected:
    InstallerKill() : env_("TMPDIR", temp_.path().string()) {
        WriteOldVault(oldTree_);
        const nvx::test::TempDir packageFolder;
        WritePackageFolder(packageFolder);
        PackFolder(packageFolder.path().string(), archive_.string());
        // The tree a finished installation leaves, made once by the real installer.
        ResetVault();
        EXPECT_EQ(WEXITSTATUS(Wait(StartInstaller(Stage(archive_)))), 0);
        newTree_ = nvx::test::FolderSnapshot(vault_.path());
        oldSnapshot_ = nvx::test::FolderSnapshot(oldTree_.path());
        EXPECT_NE(newTree_, oldSnapshot_);
        EXPECT_NE(newTree_.find("Version=4.2"), std::string::npos);
    }

    void ResetVault() {
        for (const auto& entry : fs::directory_iterator(nvx::sys::TempPath()))
            if (entry.path().filename().string().rfind(kStagingPrefix, 0) == 0)
                fs::remove_all(entry.path());
        fs::remove_all(vault_.path());
        fs::copy(oldTree_.path(), vault_.path(), fs::copy_options::recursive);
    }

    // The next start of the installer (here on a folder that is no staging folder, which it
    // refuses) finishes what the killed one left; the Vault then is one tree or the other.
    void ExpectWhole(const std::string& round) {
        const pid_t next = StartInstaller((temp_.path() / "nothing").string());
        EXPECT_EQ(WEXITSTATUS(Wait(next)), 2) << round;
        const std::string now = nvx::test::FolderSnapshot(vault_.path());
        EXPECT_TRUE(now == oldSnapshot_ || now == newTree_) << round << ": a half-installed Vault";
        EXPECT_EQ(TakenStagingFolders(), 0u) << round << ": a staging folder stayed";
    }

    nvx::test::ScopedEnv memory_{"TMPDIR", MemoryFolder()};
    nvx::test::TempDir temp_;
    nvx::test::ScopedEnv env_;
    nvx::qmvault::TempVault vault_;
    nvx::test::TempDir oldTree_;
    fs::path archive_ = temp_.path() / "package.tar";
    std::string newTree_, oldSnapshot_;
};

// SIGKILL at random points: after a random number of new files appeared, or at once.
TEST_F(InstallerKill, EveryKillLeavesThePackageWhollyOldOrWhollyNew) {
    std::mt19937 random(20261214);
    int halfWay = 0;
    for (int round = 0; round < 36; ++round) {
        ResetVault();
        const std::string staging = Stage(archive_);
        const std::size_t target = std::uniform_int_distribution<std::size_t>(0, kAdded)(random);
        const pid_t pid = StartInstaller(staging);
        ASSERT_GT(pid, 0);
        // Round 0 mod 4 kills at once; the others once `target` new files are there (or the
        // installer has ended by itself).
        while (round % 4 != 0 && CountFiles(vault_.path() / "DATA") < target && Running(pid)) {
        }
        ::kill(pid, SIGKILL);
        Wait(pid);
        const std::string now = nvx::test::FolderSnapshot(vault_.path());
        halfWay += now != oldSnapshot_ && now != newTree_;
        ExpectWhole("round " + std::to_string(round));
    }
    // The kills did land in the middle of installations, or this test would show nothing.
    EXPECT_GT(halfWay, 0);
}

// What a terminal sends its job (Ctrl-C, a closed terminal, a kill): the installer finishes or
// puts everything back before it ends, and leaves no staging folder.
TEST_F(InstallerKill, TerminalSignalsToTheGroupNeverCutAnInstallationInHalf) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int round = 0; round < 9; ++round) {
        ResetVault();
        const pid_t pid = StartInstaller(Stage(archive_));
        const std::size_t target = static_cast<std::size_t>(round) * kAdded / 9;
        while (CountFiles(vault_.path() / "DATA") < target && Running(pid)) {
        }
        ::kill(-pid, signals[round % 3]);
        Wait(pid);
        const std::string now = nvx::test::FolderSnapshot(vault_.path());
        EXPECT_TRUE(now == oldSnapshot_ || now == newTree_) << "round " << round << ": cut in half";
        EXPECT_EQ(TakenStagingFolders(), 0u) << "round " << round;
    }
}

// A Vault with its own files and an empty DATA folder, and a package of `count` small files for it.
class ManyFiles : public ::testing::Test {
protected:
    void Prepare(int count) {
        vault_.write("QMDiags.ini", "[Description]\r\nVersion=4.1\r\n");
        vault_.write("NETWORK.INI", "[WEB]\r\n");
        fs::create_directories(vault_.path() / "DATA");
        const nvx::test::TempDir packageFolder;
        for (int i = 0; i < count; ++i) packageFolder.write("DATA/F" + std::to_string(i) + ".TXT", "x");
        PackFolder(packageFolder.path().string(), archive_.string());
    }

    nvx::test::ScopedEnv memory_{"TMPDIR", MemoryFolder()};
    nvx::test::TempDir temp_;
    nvx::test::ScopedEnv env_{"TMPDIR", temp_.path().string()};
    nvx::qmvault::TempVault vault_;
    fs::path archive_ = temp_.path() / "package.tar";
};

// Each new name is looked up without regard to case; a lookup that read the whole folder made an
// installation of N files take N times N.
TEST_F(ManyFiles, AnInstallationReadsEachFolderAFewTimesNotOncePerFile) {
    constexpr int kFiles = 4000;
    Prepare(kFiles);
    const std::uint64_t before = nvx::qmvault::FolderReads();
    const InstallResult result = InstallPackage(Stage(archive_));
    const std::uint64_t reads = nvx::qmvault::FolderReads() - before;
    ASSERT_EQ(result.exitCode, kInstalled) << result.detail;
    EXPECT_EQ(CountFiles(vault_.path() / "DATA"), static_cast<std::size_t>(kFiles));
    EXPECT_LT(reads, 50u);
}

// 600 files of one byte are 600 bytes, but 600 blocks of the file system: on a 1 MiB file system
// (256 blocks of 4 KiB) the real installer says "full" before it writes anything.
TEST_F(ManyFiles, RoomIsCountedInClustersBeforeAnythingIsWritten) {
    Prepare(600);
    const std::string staging = Stage(archive_), errors = (temp_.path() / "errors.txt").string();
    const fs::path vault = vault_.path();
    const auto prepare = [&] {
        const std::string ini = nvx::test::ReadFile(vault / "QMDiags.ini");
        if (!nvx::qmvault::detail::PrivateMountNamespace() ||
            ::mount("nvx-test", vault.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            return false;
        nvx::test::WriteFile(vault / "QMDiags.ini", ini);
        nvx::test::WriteFile(vault / "NETWORK.INI", "[WEB]\r\n");
        fs::create_directory(vault / "DATA");
        return true;
    };
    const auto outcome = nvx::qmvault::InChild(prepare, [&] {
        const std::string before = nvx::test::FolderSnapshot(vault);
        const int status = Wait(StartInstaller(staging, errors));
        return std::to_string(WEXITSTATUS(status)) +
               (nvx::test::FolderSnapshot(vault) == before ? " unchanged" : " changed");
    });
    if (!outcome)
        GTEST_SKIP() << "no mount namespaces here";
    EXPECT_EQ(*outcome, std::to_string(kVaultFull) + " unchanged");
    EXPECT_NE(nvx::test::ReadFile(errors).find("600 files need 600 clusters of 4096 bytes"),
              std::string::npos)
        << nvx::test::ReadFile(errors);
}

}  // namespace
