// The BIOS and package transfer: the result codes and texts for every way a call can end, the
// progress bands, the engine's self-update with the program swap, and the real engine against a
// loopback update server (a BIOS image placed in the Vault, a tampered image refused).
#include "nvxwin/net/INVXWBIOS.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>

#include "nvx/wsp/Library.h"
#include "nvxwin/net/Connection.h"
#include "nvxwin/net/testing/EngineWorlds.h"
#include "nvxwin/net/testing/LoopbackLan.h"
#include "nvxwin/texts/Texts.h"

using namespace nvxwin;
using nvx::synapse::testing::PatternBytes;
using nvx::test::ScopedEnv;
namespace fs = std::filesystem;

namespace {

class Transfer : public ::testing::Test {
protected:
    Transfer() {
        network.ConnectionType("0");
        nvx::wsp::SetBoundLibrary(std::make_shared<nvxwin::testing::WorkingLan<>>());
        nvxwin::testing::UseLoopbackLan();
        bios.Progress = [this](std::int32_t p) { progress.push_back(p); };
        ChooseLanguage();
    }
    ~Transfer() override {
        nvx::wsp::ResetBoundLibrary();
        SetIPConfigFactory(nullptr);
    }

    VaultNetwork network;
    INVXWBIOS bios;
    std::vector<std::int32_t> progress;
    ScopedEnv locale{"LC_ALL", "en_US.UTF-8"};
};

// The scripted engine: each search or download is answered with the next line of a file.
class WithScriptedEngine : public Transfer, protected nvxwin::testing::ScriptedEngine {};

}  // namespace

TEST_F(WithScriptedEngine, ResultCodesAndTexts) {
    const struct {
        bool download;
        std::vector<std::string> answers;
        std::int32_t code;
        const char* description;
        const char* version;
        const char* size;
    } cases[] = {
        // The check already holds the search result; its (empty) text replaces the connection's.
        {false, {"finished 0 QX.M1.14>2048"}, 0, "", "QX.M1.14", "2.00"},
        {false, {"finished 0 QX.M1.14>"}, 0, "", "QX.M1.14", "Unknown"},
        {false, {"finished 2 "}, -100, "", "", ""},
        {false, {"finished -1 Cannot%20reach"}, -200, "Cannot reach", "", ""},
        {false, {"finished -2 Aborted"}, -2, "(-2) User cancelled", "", ""},
        {true, {"finished 0 QX.M1.14>", "finished 0 "}, 0, "", "QX.M1.14", ""},
        {true, {"finished 2 "}, -100, "", "", ""},
        {true, {"finished -1 broken"}, -200, "broken", "", ""},
        // "Nothing available" from the download itself is a failure of the engine.
        {true, {"finished 0 V>2048", "finished 2 gone"}, -200, "", "V", "2.00"},
        {true, {"finished 0 V>2048", "finished -1 disk%20full"}, -200, "disk full", "V", "2.00"},
    };
    for (const auto& c : cases) {
        Answers(c.answers);
        INVXWBIOS transfer;
        std::int32_t pkgType = 0;
        const bool ok =
            c.download ? transfer.Download(&network, pkgType) : transfer.GetVersion(&network, pkgType);
        EXPECT_EQ(ok, c.code == 0) << c.answers[0];
        EXPECT_EQ(transfer.ErrorCode(), c.code) << c.answers[0];
        EXPECT_EQ(transfer.ErrorDescription(), c.description) << c.answers[0];
        EXPECT_EQ(transfer.NewVersion(), c.version) << c.answers[0];
        EXPECT_EQ(transfer.NewVersionSize(), c.size) << c.answers[0];
        EXPECT_EQ(transfer.Brain() != nullptr, c.download) << c.answers[0];
    }
}

TEST_F(WithScriptedEngine, ProgressBands) {
    Answers({"finished 0 V>2048"});
    std::int32_t pkgType = 0;
    EXPECT_TRUE(bios.GetVersion(&network, pkgType));
    // The check's progress falls in the engine-update band; the answered search jumps to the end.
    EXPECT_EQ(progress.front(), 0);
    EXPECT_NE(std::find(progress.begin(), progress.end(), 550), progress.end());
    EXPECT_EQ(progress[progress.size() - 2], 1000);
    EXPECT_EQ(progress.back(), 1000);

    progress.clear();
    Answers({"finished 0 V>2048", "finished 0 "});
    INVXWBIOS download;
    download.Progress = [this](std::int32_t p) { progress.push_back(p); };
    EXPECT_TRUE(download.Download(&network, pkgType));
    // Check (550), answered search (700), download at 50 % (850), end.
    std::vector<std::int32_t> tail(progress.end() - 4, progress.end());
    EXPECT_EQ(tail, (std::vector<std::int32_t>{550, 700, 850, 1000}));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(WithScriptedEngine, CancelAndNoNetworkStartNoEngine) {
    bios.QueryAction = [](bool& cancel) { cancel = true; };
    std::int32_t pkgType = 0;
    EXPECT_FALSE(bios.GetVersion(&network, pkgType));
    EXPECT_EQ(bios.ErrorCode(), -2);
    EXPECT_EQ(bios.ErrorDescription(), "(-2) User cancelled");
    EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 1000}));

    nvxwin::testing::UseLoopbackLan(false);
    INVXWBIOS offline;
    EXPECT_FALSE(offline.Download(&network, pkgType));
    EXPECT_EQ(offline.ErrorCode(), -1);
    EXPECT_EQ(offline.ErrorDescription(), "LAN : (-1) LAN Not Found");
    EXPECT_EQ(offline.Brain(), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_F(WithScriptedEngine, CancelDuringTheEngineAnswer) {
    Answers({"SILENT"});
    int asked = 0;
    bios.QueryAction = [&](bool& cancel) { cancel = ++asked > 20; };
    std::int32_t pkgType = 1;
    EXPECT_FALSE(bios.GetVersion(&network, pkgType));
    EXPECT_EQ(bios.ErrorCode(), -2);
    EXPECT_EQ(bios.ErrorDescription(), "(-2) User cancelled");
}

// The real engine and installer against a loopback update server.
class WithRealEngine : public Transfer, protected nvxwin::testing::RealEngine {
protected:
    WithRealEngine() : nvxwin::testing::RealEngine(64 * 1024, 5) {}
    std::string Snapshot() const { return nvx::test::FolderSnapshot(vault.path()); }
};

TEST_F(WithRealEngine, VersionThenImageIntoTheVault) {
    std::int32_t pkgType = 0;
    ASSERT_TRUE(bios.GetVersion(&network, pkgType)) << bios.ErrorDescription();
    EXPECT_EQ(bios.NewVersion(), "QX.M1.14");
    EXPECT_EQ(bios.NewVersionSize(), "64.00");
    EXPECT_EQ(bios.Brain(), nullptr);

    INVXWBIOS download;
    ASSERT_TRUE(download.Download(&network, pkgType)) << download.ErrorDescription();
    EXPECT_EQ(vault.read("flashbio/QXM114.BIN"), image);
    EXPECT_EQ(vault.read("BIOS.INI"), "[BIOS]\r\nNewVersion=QX.M1.14\r\n");
    ASSERT_NE(download.Brain(), nullptr);
    EXPECT_EQ(download.Brain()->NvxUpdateCommandLine(), "");
}

TEST_F(WithRealEngine, ReplacesTheEngineBeforeSearching) {
    server.Add("engine/Synapse", nvx::test::ReadFile(fs::path(buildBin) / "synapse_next_engine"));
    manifest["engine"] = {{"version", "1.1.0"}, {"file", "engine/Synapse"}};
    server.Publish(manifest);
    std::int32_t pkgType = 0;
    ASSERT_TRUE(bios.GetVersion(&network, pkgType)) << bios.ErrorDescription();
    EXPECT_EQ(bios.NewVersion(), "QX.M1.14");
    EXPECT_EQ(nvx::test::ReadFile(bin.path() / "Synapse"),
              nvx::test::ReadFile(fs::path(buildBin) / "synapse_next_engine"));
    EXPECT_TRUE(fs::status(bin.path() / "Synapse").permissions() ==
                fs::status(fs::path(buildBin) / "Synapse").permissions());
    // Only the engine and the installer remain: the fetched copy's folder is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin.path()), fs::directory_iterator()), 2);
    // The engine update takes the 500..600 band, the search after it 600..1000.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_NE(std::find_if(progress.begin(), progress.end(), [](int p) { return p > 500 && p <= 600; }),
              progress.end());
}

// A file even root cannot delete or replace: the immutable attribute, for the length of a scope.
class Immutable {
public:
    explicit Immutable(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        set_ = fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL, ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~Immutable() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

// An engine that cannot be replaced stays as it was, and the failure is reported at once: no
// retrying until the user gives up, no moment without an engine.
TEST_F(WithRealEngine, AnEngineThatCannotBeReplacedStaysAndTheFailureIsReportedAtOnce) {
    server.Add("engine/Synapse", nvx::test::ReadFile(fs::path(buildBin) / "synapse_next_engine"));
    manifest["engine"] = {{"version", "1.1.0"}, {"file", "engine/Synapse"}};
    server.Publish(manifest);
    const std::string before = nvx::test::ReadFile(bin.path() / "Synapse");
    const Immutable pinned(bin.path() / "Synapse");
    if (!pinned.set())
        GTEST_SKIP() << "the immutable attribute cannot be set here";
    int questions = 0;
    bios.QueryAction = [&](bool& cancel) { cancel = ++questions > 2000; };
    std::int32_t pkgType = 0;
    EXPECT_FALSE(bios.GetVersion(&network, pkgType));
    EXPECT_EQ(bios.ErrorCode(), INVXWBIOS::kEngineFailed) << bios.ErrorDescription();
    EXPECT_NE(bios.ErrorDescription().find("could not be updated"), std::string::npos)
        << bios.ErrorDescription();
    EXPECT_NE(bios.ErrorDescription().find(std::strerror(EPERM)), std::string::npos)
        << bios.ErrorDescription();
    EXPECT_EQ(nvx::test::ReadFile(bin.path() / "Synapse"), before);
    // Only the engine and the installer: the fetched copy and the new file beside the engine went.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin.path()), fs::directory_iterator()), 2);
}

TEST_F(WithRealEngine, TamperedImageLeavesTheVaultAsItWas) {
    server.Add("bios/QXM114.BIN", PatternBytes(64 * 1024, 6));  // not what the catalog signed
    const std::string before = Snapshot();
    std::int32_t pkgType = 0;
    EXPECT_FALSE(bios.Download(&network, pkgType));
    EXPECT_EQ(bios.ErrorCode(), -200);
    EXPECT_FALSE(bios.ErrorDescription().empty());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// A replayed older catalog and an offer the Vault already has end the calls as the user must see
// them: the engine's reason with -200, and "nothing available" with nothing placed.
TEST_F(WithRealEngine, AnOlderCatalogOrAnOfferNotNewerIsRefused) {
    const std::string older = nvx::test::ReadFile(server.root() / "catalog.json"),
                      olderSignature = nvx::test::ReadFile(server.root() / "catalog.json.sig");
    server.Publish(manifest);
    std::int32_t bios0 = 0, package1 = 1;
    ASSERT_TRUE(bios.GetVersion(&network, bios0)) << bios.ErrorDescription();
    server.Add("catalog.json", older);
    server.Add("catalog.json.sig", olderSignature);
    const std::string before = Snapshot();
    INVXWBIOS replay;
    EXPECT_FALSE(replay.Download(&network, bios0));
    EXPECT_EQ(replay.ErrorCode(), -200);
    EXPECT_NE(replay.ErrorDescription().find("older than one already used"), std::string::npos)
        << replay.ErrorDescription();
    EXPECT_EQ(Snapshot(), before);

    server.Publish(manifest);
    vault.write("BIOS.INI", "[BIOS]\r\nNewVersion=QX.M1.14\r\n");
    vault.write("QMDiags.ini", "[Description]\r\nVersion=4.2\r\n");
    const std::string current = Snapshot();
    for (std::int32_t* type : {&bios0, &package1}) {
        INVXWBIOS again;
        EXPECT_FALSE(again.Download(&network, *type));
        EXPECT_EQ(again.ErrorCode(), -100) << again.ErrorDescription();
    }
    EXPECT_EQ(Snapshot(), current);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// An installed layout: the programs in a folder of the package, the engine in a state folder the
// layout names. The self-update replaces the engine there and leaves every packaged file as it was.
TEST_F(WithRealEngine, AnInstalledEngineUpdatesItselfOutsideThePackagesFiles) {
    nvx::test::TempDir root;
    const fs::path programs = root / "usr/lib/nvxwin/bin", state = root / "var/lib/nvxwin/engine";
    fs::create_directories(programs);
    for (const char* program : {"Synapse", "nvx-install-package"})
        fs::copy_file(bin.path() / program, programs / program);
    root.write("usr/lib/nvxwin/engine-folder", state.string() + "\n");
    ScopedEnv installed("NVX_BIN_DIR", programs.string());
    const std::string packaged = nvx::test::FolderSnapshot(root / "usr");

    server.Add("engine/Synapse", nvx::test::ReadFile(fs::path(buildBin) / "synapse_next_engine"));
    manifest["engine"] = {{"version", "1.1.0"}, {"file", "engine/Synapse"}};
    server.Publish(manifest);
    std::int32_t pkgType = 0;
    ASSERT_TRUE(bios.GetVersion(&network, pkgType)) << bios.ErrorDescription();
    EXPECT_EQ(bios.NewVersion(), "QX.M1.14");
    EXPECT_EQ(nvx::test::FolderSnapshot(root / "usr"), packaged);
    EXPECT_EQ(nvx::test::ReadFile(state / "Synapse"),
              nvx::test::ReadFile(fs::path(buildBin) / "synapse_next_engine"));
    EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);

    // The updated engine runs from there from now on: it finds nothing newer to fetch.
    INVXWBIOS next;
    ASSERT_TRUE(next.GetVersion(&network, pkgType)) << next.ErrorDescription();
    EXPECT_EQ(nvx::test::ReadFile(state / "Synapse"),
              nvx::test::ReadFile(fs::path(buildBin) / "synapse_next_engine"));

    // A package upgrade brings another engine: the state folder takes it at the next start.
    fs::remove(programs / "Synapse");
    fs::copy_file(fs::path(buildBin) / "Synapse", programs / "Synapse");
    manifest.erase("engine");
    server.Publish(manifest);
    INVXWBIOS upgraded;
    ASSERT_TRUE(upgraded.GetVersion(&network, pkgType)) << upgraded.ErrorDescription();
    EXPECT_EQ(nvx::test::ReadFile(state / "Synapse"), nvx::test::ReadFile(fs::path(buildBin) / "Synapse"));

    // A state folder others could change is refused, and the reason reaches the user.
    fs::permissions(state, fs::perms::group_write, fs::perm_options::add);
    INVXWBIOS refused;
    EXPECT_FALSE(refused.GetVersion(&network, pkgType));
    EXPECT_EQ(refused.ErrorCode(), -200);
    EXPECT_NE(refused.ErrorDescription().find("may be changed by another user"), std::string::npos)
        << refused.ErrorDescription();
}
