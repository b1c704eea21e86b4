// INVXWBrain driving the real engine program against a loopback update server: the check, the
// search, both downloads, the engine's self-update with the program swap the BIOS service does,
// a cyclic self-update, and a cancel in the middle of a download.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "nvxwin/net/INVXWBrain.h"
#include "nvxwin/net/SynapseEngine.h"
#include "nvxwin/net/testing/EngineWorlds.h"

extern char** environ;

using nvx::synapse::testing::WriteNetworkIni;
using nvx::test::ScopedEnv;
using nvxwin::INVXWBrain;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kImageSize = 256 * 1024;

class BrainWithEngine : public ::testing::Test, protected nvxwin::testing::RealEngine {
protected:
    BrainWithEngine() : RealEngine(kImageSize, 3) {}

    // Offers a newer engine: the program file at `programPath`, listed as version 1.1.0.
    void OfferEngine(const fs::path& programPath) {
        server.Add("engine/Synapse", nvx::test::ReadFile(programPath));
        manifest["engine"] = {{"version", "1.1.0"}, {"file", "engine/Synapse"}};
        server.Publish(manifest);
    }

    // What the BIOS service does after NeedsUpdate returned True: stop the engine, replace its
    // program with the fetched copy, remove the copy's folder, start the engine again.
    static void SwapEngine(INVXWBrain& brain) {
        brain.UnloadSynapse();
        fs::remove(brain.BrainPath());
        fs::copy_file(brain.NewBrainPath(), brain.BrainPath());
        fs::remove_all(fs::path(brain.NewBrainPath()).parent_path());
        brain.LoadSynapse();
        brain.BrainInit("127.0.0.1");
    }

    // Runs an installer command line as the update window does: the program before the first
    // space, then the arguments (one here, maybe quoted).
    static int RunInstaller(const std::string& commandLine) {
        const auto space = commandLine.find(' ');
        std::string program = commandLine.substr(0, space), argument = commandLine.substr(space + 1);
        if (argument.size() >= 2 && argument.front() == '"')
            argument = argument.substr(1, argument.size() - 2);
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status);
    }

    ScopedEnv locale{"LC_ALL", "en_US.UTF-8"};
};

}  // namespace

TEST_F(BrainWithEngine, ChecksAndDownloadsABiosImage) {
    INVXWBrain brain;
    std::vector<int32_t> progress;
    brain.progress = [&](int32_t percent) { progress.push_back(percent); };
    brain.BrainInit("127.0.0.1");
    int32_t pkgType = 0;
    EXPECT_FALSE(brain.NeedsUpdate(pkgType)) << brain.ErrorDescription();
    EXPECT_EQ(brain.ErrorCode(), 0);
    EXPECT_EQ(brain.WebVersion(), "QX.M1.14");
    EXPECT_EQ(brain.WebVersionSize(), "256.00");
    EXPECT_TRUE(brain.Search(true, pkgType));
    EXPECT_TRUE(brain.Download()) << brain.ErrorDescription();
    EXPECT_EQ(brain.NvxUpdateCommandLine(), "");
    EXPECT_EQ(vault.read("flashbio/QXM114.BIN"), image);
    EXPECT_EQ(vault.read("BIOS.INI"), "[BIOS]\r\nNewVersion=QX.M1.14\r\n");
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(BrainWithEngine, DownloadsAndInstallsAPackageUpdate) {
    INVXWBrain brain;
    int32_t pkgType = 1;
    EXPECT_FALSE(brain.NeedsUpdate(pkgType));
    EXPECT_EQ(brain.WebVersion(), "4.2");
    ASSERT_TRUE(brain.Download()) << brain.ErrorDescription();
    const std::string commandLine = brain.NvxUpdateCommandLine();
    EXPECT_EQ(commandLine.rfind(bin.path().string() + "/nvx-install-package " + temp.path().string(), 0), 0u)
        << commandLine;
    EXPECT_EQ(vault.read("QMDiags.ini"), "[Description]\r\nVersion=4.1\r\n");  // nothing installed yet
    EXPECT_EQ(RunInstaller(commandLine), 0);
    EXPECT_EQ(vault.read("QMDiags.ini"), "[Description]\r\nVersion=4.2\r\n");
    EXPECT_EQ(vault.read("DIAG/QMDIAG.EXE"), "diagnostics 4.2");
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(BrainWithEngine, ReplacesItselfWithANewerEngine) {
    OfferEngine(fs::path(buildBin) / "synapse_next_engine");
    INVXWBrain brain;
    brain.BrainInit("127.0.0.1");
    int32_t pkgType = 0;
    ASSERT_TRUE(brain.NeedsUpdate(pkgType)) << brain.ErrorDescription();
    EXPECT_EQ(brain.ErrorCode(), 0);
    EXPECT_EQ(brain.BrainPath(), bin.path().string() + "/Synapse");
    EXPECT_EQ(fs::path(brain.NewBrainPath()).parent_path().parent_path(), bin.path());
    SwapEngine(brain);
    EXPECT_TRUE(brain.Search(false, pkgType)) << brain.ErrorDescription();
    EXPECT_EQ(brain.WebVersion(), "QX.M1.14");
    EXPECT_EQ(nvx::test::ReadFile(bin.path() / "Synapse"),
              nvx::test::ReadFile(fs::path(buildBin) / "synapse_next_engine"));
    EXPECT_EQ(std::distance(fs::directory_iterator(bin.path()), fs::directory_iterator()), 2);
}

TEST_F(BrainWithEngine, ACopyThatAsksForItselfAgainIsCyclic) {
    OfferEngine(fs::path(buildBin) / "Synapse");  // listed as newer, but the same old engine
    INVXWBrain brain;
    int32_t pkgType = 0;
    ASSERT_TRUE(brain.NeedsUpdate(pkgType)) << brain.ErrorDescription();
    SwapEngine(brain);
    EXPECT_FALSE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.ErrorCode(), 1);
    EXPECT_EQ(brain.ErrorDescription(), "Auto update cyclic");
    // The copy fetched again is gone; only the engine and the installer remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin.path()), fs::directory_iterator()), 2);
}

TEST_F(BrainWithEngine, CancelStopsADownloadAndLeavesTheVaultAsItWas) {
    server.Start({"--fault", "/bios/QXM114.BIN=slow:25000"});
    WriteNetworkIni(vault.path(), server.CatalogUrl());
    const std::string before = nvx::test::FolderSnapshot(vault.path());
    INVXWBrain brain;
    int32_t pkgType = 0;
    ASSERT_FALSE(brain.NeedsUpdate(pkgType));
    ASSERT_EQ(brain.ErrorCode(), 0) << brain.ErrorDescription();
    bool cancel = false;
    std::chrono::steady_clock::time_point cancelled;
    brain.progress = [&](int32_t percent) {
        if (percent > 5 && !cancel) {
            cancel = true;
            cancelled = std::chrono::steady_clock::now();
        }
    };
    brain.QueryAction = [&](bool& Cancel) { Cancel = cancel; };
    EXPECT_FALSE(brain.Download());
    // Prompt means well under a second; 3 s leaves room for the sanitizers and a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 3s);
    EXPECT_EQ(brain.ErrorCode(), -2);
    EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), before);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(BrainWithEngine, NothingForThisMachine) {
    UseMachine(nvx::smbios::testing::ForeignMachine());
    INVXWBrain brain;
    int32_t pkgType = 0;
    EXPECT_FALSE(brain.NeedsUpdate(pkgType));
    EXPECT_EQ(brain.ErrorCode(), -100);
    pkgType = 1;  // the package update lists every machine
    EXPECT_TRUE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.WebVersion(), "4.2");
}

// The engine killed while it checks and records a catalog's serial, again and again: the state
// always holds a serial it accepted (never a torn file), and the next engine goes on from it.
TEST_F(BrainWithEngine, KilledWhileRecordingTheSerialTheStateStaysWhole) {
    const fs::path state = server.stateFolder();
    std::uint64_t published = 1;
    for (int round = 0; round < 12; ++round) {
        server.Publish(manifest);
        ++published;
        std::string error;
        auto engine = nvxwin::SynapseEngine::Start(bin.path().string() + "/Synapse", error);
        ASSERT_TRUE(engine) << error;
        ASSERT_TRUE(engine->Send({"StartSearch", {"package-type=0"}}));
        // The signature is in (progress 50): the check and the write come next. Kill now.
        bool signatureIn = false;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!signatureIn && std::chrono::steady_clock::now() < deadline &&
               engine->Poll(10ms, [&](const nvx::synapse::Message& m) {
                   signatureIn = signatureIn || (m.verb == "progress" && m.Arg(0) == "50");
               })) {
        }
        ASSERT_TRUE(signatureIn);
        ::kill(engine->ProcessId(), SIGKILL);
        engine.reset();
        std::error_code notYet;  // killed before the folder was made
        for (const auto& entry : fs::directory_iterator(state, notYet)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".serial") == 0) {
                const auto serial = std::stoull(nvx::test::ReadFile(entry.path()));
                EXPECT_GE(serial, 1u);
                EXPECT_LE(serial, published);
            }
        }
    }
    INVXWBrain brain;
    int32_t pkgType = 0;
    EXPECT_FALSE(brain.NeedsUpdate(pkgType)) << brain.ErrorDescription();
    EXPECT_EQ(brain.ErrorCode(), 0) << brain.ErrorDescription();
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(state)) {
        ++files;
        if (entry.path().extension() == ".serial") {
            EXPECT_EQ(nvx::test::ReadFile(entry.path()), std::to_string(published) + "\n");
        }
    }
    EXPECT_EQ(files, 2u);  // the lock and the one key's serial: no abandoned temporary file
}
