// The update commands from the main window against a loopback update server and the real engine:
// BIOS Info shows the web version, BIOS Download puts the image in the Vault, BIOS Update
// schedules the flash and the restart, and a tampered image changes nothing in the Vault.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <optional>

#include "UpdateWorld.h"
#include "nvx/synapse/testing/UpdateServer.h"
#include "nvx/system/Paths.h"
#include "nvxwin/forms/StatusFields.h"
#include "nvxwin/forms/UpdateCommands.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/net/Connection.h"
#include "nvxwin/net/testing/EngineWorlds.h"
#include "nvxwin/net/testing/LoopbackLan.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/testing/UnwritableVault.h"
#include "nvxwin/ui/Timer.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;
using nvx::synapse::testing::PatternBytes;
using nvx::synapse::testing::UpdateServer;
using testing::UpdateWorld;

constexpr char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct UpdateEndToEnd : UpdateWorld {
    const fs::path buildBin = nvx::sys::ProgramFolder();
    nvx::test::TempDir bin;
    UpdateServer server;
    std::string image = PatternBytes(64 * 1024, 5);
    nvx::test::ScopedEnv binDir{"NVX_BIN_DIR", bin.path().string()};
    nvx::test::ScopedEnv key{"NVX_UPDATE_KEY", server.publicKey().string()};
    ui::ManualClock clock;
    std::vector<std::string> errorBoxes;  // headline, then details
    QPointer<frmMain> main;

    UpdateEndToEnd() {
        // Copies of the build's programs: the engine may replace itself in its own folder.
        for (const char* program : {"Synapse", "nvx-install-package", "pcident", "vidavari"})
            fs::copy_file(buildBin / program, bin.path() / program);
        firmware->lan = true;
        testing::UseLoopbackLan();
        testing::PublishNotebookUpdates(server, image, "4.3");
        server.Start();
        DemoVault();
        nvx::synapse::testing::WriteNetworkIni(vault.path(), server.CatalogUrl());
        ConnectionType("0");

        onOther = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<frmConnectionError*>(&dialog)) {
                errorBoxes.push_back(box->lblErrorType->text().toStdString());
                errorBoxes.push_back(box->txtDetails->toPlainText().toStdString());
                box->OKButton->click();
            }
        };
        progressRuns = true;  // the progress window runs its action for real
        runProgress = [this](QDialog&) { clock.Advance(std::chrono::milliseconds(500)); };
        InstallUpdateCommands();
        main = new frmMain;
        main->show();
    }
    ~UpdateEndToEnd() override {
        delete main;
        SetIPConfigFactory(nullptr);
        for (auto command :
             {LaterCommand::UpdateSupportTicket, LaterCommand::BIOSDownload, LaterCommand::BIOSUpdate,
              LaterCommand::BIOSInfo, LaterCommand::PackageUpdate, LaterCommand::PackageInfo})
            SetCommandHandler(command, {});
    }

    std::string Snapshot() const { return nvx::test::FolderSnapshot(vault.path()); }
    static std::string PackageVersion() { return forms::StatusText(TheBackend().Status(), "/package/vault"); }
};

TEST_F(UpdateEndToEnd, BiosInfoShowsTheWebVersion) {
    std::string webVersion, webSize;
    onOther = [&](QDialog& dialog) {
        if (auto* info = qobject_cast<frmBIOSInfo*>(&dialog)) {
            webVersion = info->txtVerWEB->text().toStdString();
            webSize = info->txtSize->text().toStdString();
        }
    };
    ui->messageAnswers = {ui::vbYes};
    main->mnuBIOS_Click(mnuBIOSItem::kInfo);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmBIOSDownLoad", "frmProcessing", "frmBIOSInfo"}));
    EXPECT_EQ(webVersion, "QX.M1.14");
    EXPECT_EQ(webSize, "64.00");
    EXPECT_EQ(ui->messages.size(), 1u) << "only the question to connect";
}

TEST_F(UpdateEndToEnd, BiosDownloadPutsTheImageInTheVault) {
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSDownload);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmBIOSDownLoad", "frmProcessing"}));
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(errorBoxes.empty());
    EXPECT_EQ(vault.read("flashbio/QXM114.BIN"), image);
    EXPECT_NE(vault.read("BIOS.INI").find("NewVersion=QX.M1.14\r\n"), std::string::npos);
}

TEST_F(UpdateEndToEnd, BiosUpdateDownloadsAndSchedulesTheFlash) {
    const std::string configSys = vault.read("config.sys");
    const std::string vaultconf = vault.read("vaultconf.ini");
    ui->messageAnswers = {ui::vbYes};  // the confirmation
    main->mnuBIOS_Click(mnuBIOSItem::kUpdate);

    EXPECT_EQ(shown, (std::vector<std::string>{"frmUpdateBIOS", "frmBIOSDownLoad", "frmProcessing"}));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].title, "Update BIOS");
    EXPECT_EQ(vault.read("flashbio/QXM114.BIN"), image);
    EXPECT_NE(vault.read("config.sys"), configSys);
    EXPECT_NE(vault.read("config.sys").find("include=FBUpdateClearCMOSUnattended"), std::string::npos);
    EXPECT_NE(vault.read("vaultconf.ini"), vaultconf);
    EXPECT_EQ(firmware->checked, std::vector<std::string>{""}) << "no administrator password set";
    EXPECT_EQ(GetKeyValue(nvx::registry::HKEY_CURRENT_USER, kRunOnce, "NvxWin", ""),
              "\"" + bin.path().string() + "/NvxWin\"");
    EXPECT_EQ(wsp->shutdowns, 1);
    app.processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull()) << "the main window is unloaded";
}

TEST_F(UpdateEndToEnd, TamperedImageFailsAndLeavesTheVaultAsItWas) {
    server.Add("bios/QXM114.BIN", PatternBytes(64 * 1024, 6));  // not what the catalog signed
    const std::string before = Snapshot();
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSDownload);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmBIOSDownLoad", "frmProcessing", "frmConnectionError"}));
    ASSERT_EQ(errorBoxes.size(), 2u);
    EXPECT_EQ(errorBoxes[0], "BIOS download failed.");
    EXPECT_FALSE(errorBoxes[1].empty());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(wsp->shutdowns, 0);
}

TEST_F(UpdateEndToEnd, PackageUpdateInstallsThePackageAndReloadsEverything) {
    vault.write("DIAG/QMDIAG.EXE", "diagnostics 4.2");  // the installed package
    ASSERT_EQ(PackageVersion(), "4.2.0");
    main->mnuNvx_Click(mnuNvxItem::kUpdate);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmBIOSDownLoad", "frmProcessing"}));
    EXPECT_TRUE(errorBoxes.empty());
    EXPECT_EQ(vault.read("DIAG/QMDIAG.EXE"), "diagnostics 4.3");
    EXPECT_NE(vault.read("QMDiags.ini").find("Version=4.3"), std::string::npos);
    EXPECT_EQ(PackageVersion(), "4.3");
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());
}

// A damaged package never reaches the installer: the download fails as the progress window orders
// its texts (the user guide says the same), with the reason behind Details.
TEST_F(UpdateEndToEnd, ADamagedPackageIsADownloadFailureWithItsReason) {
    vault.write("DIAG/QMDIAG.EXE", "diagnostics 4.2");
    std::string package = nvx::test::ReadFile(server.root() / "nvx/nvx-4.3.tar");
    package[package.size() / 2] ^= 0x01;  // one bit: the size the catalog says, not its SHA-256
    server.Add("nvx/nvx-4.3.tar", package);
    const std::string before = Snapshot();
    main->mnuNvx_Click(mnuNvxItem::kUpdate);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmBIOSDownLoad", "frmProcessing", "frmConnectionError"}));
    ASSERT_EQ(errorBoxes.size(), 2u);
    EXPECT_EQ(errorBoxes[0], "Norvex Update download failed.");
    EXPECT_NE(errorBoxes[1].find("SHA-256"), std::string::npos) << errorBoxes[1];
    EXPECT_EQ(Snapshot(), before);
}

// The installer refuses a Vault without the package's folders and a full one: the window shows
// its message, the Vault is as before, and the program goes on with the old package.
TEST_F(UpdateEndToEnd, AFailedInstallIsShownAndTheVaultStaysAsItWas) {
    struct Case {
        const char* name;
        bool packageFolder;  // the Vault has DIAG
        bool full;
        const char* installerText;  // the installer's message
    };
    const Case cases[] = {
        {"no DIAG folder", false, false, "QM Utility Partition is not compatible."},
        {"full", true, true, "QM Utility Partition is full."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(vault.path() / "DIAG");
        if (c.packageFolder)
            vault.write("DIAG/QMDIAG.EXE", "diagnostics 4.2");
        std::optional<testing::UnwritableVault> full;
        if (c.full)
            full.emplace(vault.path(), testing::UnwritableVault::Full);
        if (full && full->How() != "tmpfs")
            continue;  // a file-size limit is no full disk to the installer's room check: mount rights needed
        ui->messages.clear();
        shown.clear();
        const std::string before = Snapshot();

        main->mnuNvx_Click(mnuNvxItem::kUpdate);

        EXPECT_EQ(shown, (std::vector<std::string>{"frmBIOSDownLoad", "frmProcessing"}));
        ASSERT_FALSE(ui->messages.empty());
        const auto& box = ui->messages.back();
        EXPECT_EQ(box.title, "Error");
        EXPECT_EQ(box.style, ui::vbCritical);
        EXPECT_EQ(box.prompt, std::string("Update Failed\r\n") + c.installerText);
        EXPECT_EQ(Snapshot(), before) << "the Vault as before the install";
        EXPECT_NE(PackageVersion(), "4.3");
        ASSERT_FALSE(main.isNull());
        EXPECT_TRUE(main->isVisible());
    }
}

}  // namespace
}  // namespace nvxwin
