// The whole program as a user meets it, in one walk through the real start-up and main window:
// the viewer at start-up, the comments, Save As, a print to PDF, the e-mail to a loopback SMTP
// server, BIOS Info and BIOS Download from a loopback update server with a signed catalog, the
// package update, the BIOS update with "Clear settings" that schedules the flash and the restart,
// and the RunOnce runner starting the program again. The first steps again in German and
// Japanese. Every window the user sees is saved as a picture (NVX_WALK_SHOTS/<language>/).
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QThread>
#include <functional>
#include <map>

#include "nvx/system/EventPump.h"
#include "nvx/system/Paths.h"
#include "nvx/test/PeerProcess.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmComments.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmSendST.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
#include "nvxwin/net/Connection.h"
#include "nvxwin/net/testing/LoopbackLan.h"
#include "nvxwin/startup/modMain.h"
#include "nvxwin/testing/ShellWorld.h"
#include "nvxwin/testing/UnwritableVault.h"
#include "nvxwin/ui/Timer.h"
#include "nvxwin/usecases/LocalBackend.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The machine's system-support library: an administrator, a LAN that works through the loopback
// adapter, no BIOS administrator password, and restarts recorded instead of done.
struct WalkSupport : testing::WorkingLan<testing::FakeSystemSupport> {
    std::vector<std::string> passwords;
    // The real library's password routines, with no password stored (the tests' settings name
    // no hash file), so that the walk meets what a machine without a BIOS password answers.
    std::int16_t iAPP() override { return nvx::wsp::iAPP(); }
    std::int16_t preBoot(const std::string& password) override {
        passwords.push_back(password);
        return nvx::wsp::preBoot(password);
    }
};

struct Walk : testing::ShellWorld {
    ui::ManualClock clock;
    std::shared_ptr<WalkSupport> support = std::make_shared<WalkSupport>();
    std::unique_ptr<nvx::test::PeerProcess> smtp, updates;
    std::map<QString, std::function<void(QDialog&)>> modal;
    std::vector<std::string> shown;
    fs::path site = dir / "site";
    fs::path shots;
    int shot = 0;
    nvx::test::ScopedEnv key{"NVX_UPDATE_KEY", (site / "keys" / "public.pem").string()};

    Walk() {
        AllowInProcessBackend([] { return std::make_shared<usecases::LocalBackend>(); });
        nvx::wsp::SetBoundLibrary(support);
        testing::UseLoopbackLan();
        // The program's waits and timers run on the manual clock: each pump moves it on.
        nvx::sys::SetEventPump([this](milliseconds wait) {
            clock.Advance(wait);
            QCoreApplication::processEvents();
        });
        forms::SetModalHook([this](QDialog& dialog) {
            const std::string name = dialog.objectName().toStdString();
            shown.push_back(name);
            Picture(dialog, name);
            if (const auto handler = modal.find(dialog.objectName()); handler != modal.end())
                handler->second(dialog);
        });
        // The progress and update windows start their work half a second after they show.
        modal["frmProcessing"] = [this](QDialog&) { clock.Advance(milliseconds(500)); };
        modal["frmNvxUpdate"] = [this](QDialog&) { clock.Advance(milliseconds(500)); };
    }
    ~Walk() override {
        EndMain();
        AllowInProcessBackend({});
        forms::SetModalHook({});
        SetIPConfigFactory(nullptr);
        nvx::sys::SetEventPump(nullptr);
    }

    // The demo's world: the Meridian notebook's Vault, the loopback SMTP server and the update
    // server with the demo's signed catalog.
    void DemoWorld() {
        smtp = std::make_unique<nvx::test::PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", nvx::test::PeersFolder() + "/smtp_sink.py", (dir / "mail").string()});
        ASSERT_EQ(QProcess::execute(NVX_SOURCE_DIR "/demo/make-update-site",
                                    QStringList{QString::fromStdString(nvx::sys::ProgramFolder()),
                                                QString::fromStdString(site.string())}),
                  0);
        updates = std::make_unique<nvx::test::PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", nvx::test::PeersFolder() + "/http_peer.py", (site / "public").string()});
        const std::string catalog = "http://127.0.0.1:" + std::to_string(updates->port()) + "/catalog.json";
        ASSERT_EQ(
            QProcess::execute("/usr/bin/python3",
                              QStringList{NVX_SOURCE_DIR "/demo/make-vault.py",
                                          QString::fromStdString(vault.path().string()), "--smtp",
                                          QString::fromStdString("127.0.0.1:" + std::to_string(smtp->port())),
                                          "--catalog", QString::fromStdString(catalog)}),
            0);
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", "0"), 0);  // the LAN
    }

    void Language(const std::string& name) {
        shots = fs::path(NVX_WALK_SHOTS) / name;
        shot = 0;
        fs::remove_all(shots);
        fs::create_directories(shots);
    }
    void Picture(QWidget& window, const std::string& name) {
        if (shots.empty())
            return;
        char file[64];
        std::snprintf(file, sizeof file, "%02d-%s.png", ++shot, name.c_str());
        window.grab().save(QString::fromStdString((shots / file).string()));
    }

    frmMain* Start(const std::string& arguments) {
        frmMain* main = Main(arguments);
        if (main)
            Picture(*main, "main");
        return main;
    }
};

TEST_F(Walk, FromTheViewerToTheScheduledBiosFlash) {
    Language("en");
    DemoWorld();
    const std::string configBefore = vault.read("config.sys"), vaultconfBefore = vault.read("vaultconf.ini");

    frmMain* main = Start("viewst");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->View(), nullptr) << "the word VIEWST opens the viewer, in any case";

    // Comments: the symptom goes into the ticket in the Vault.
    modal["frmComments"] = [](QDialog& dialog) {
        auto& comments = static_cast<frmComments&>(dialog);
        comments.txtSymptoms->setPlainText("The wireless adapter drops the connection");
        comments.cmdOk_Click();
    };
    main->tbrMenu_ButtonClick(tbrMenuButton::kComments);
    const std::string ticket = vault.read("qmsuppt.txt");
    ASSERT_NE(ticket.find("The wireless adapter drops the connection"), std::string::npos);

    // Save As, then a print of the whole ticket to PDF.
    ui->saveAnswers = {(dir / "ticket.txt").string()};
    main->tbrMenu_ButtonClick(tbrMenuButton::kSaveAs);
    EXPECT_EQ(nvx::test::ReadFile(dir / "ticket.txt"), ticket + "\r\n");
    ui->pdfPath = (dir / "ticket.pdf").string();
    main->tbrMenu_ButtonClick(tbrMenuButton::kPrint);
    QProcess pdf;
    pdf.start("pdftotext", {QString::fromStdString(ui->pdfPath), "-"});
    ASSERT_TRUE(pdf.waitForFinished());
    EXPECT_NE(pdf.readAllStandardOutput().indexOf("The wireless adapter drops the connection"), -1);

    // e-Mail: OK in the send dialog; the ticket arrives in the loopback server's mailbox.
    modal["frmSendST"] = [](QDialog& dialog) { static_cast<frmSendST&>(dialog).cmdOk->click(); };
    main->tbrMenu_ButtonClick(tbrMenuButton::kSendMail);
    const std::string eml = nvx::test::ReadFile(dir / "mail" / "0001.eml");
    ASSERT_FALSE(eml.empty()) << "no mail arrived";
    EXPECT_EQ(eml.substr(eml.find("\r\n\r\n") + 4), ticket);
    EXPECT_NE(eml.find("To: support@quorvan-miradex.example\r\n"), std::string::npos);

    // BIOS Info, after agreeing to connect: the version on the web.
    QString webVersion;
    modal["frmBIOSDownLoad"] = [](QDialog& dialog) {
        static_cast<frmBIOSDownLoad&>(dialog).OKButton->click();
    };
    modal["frmBIOSInfo"] = [&](QDialog& dialog) {
        auto& info = static_cast<frmBIOSInfo&>(dialog);
        webVersion = info.txtVerWEB->text();
        info.OKButton->click();
    };
    ui->messageAnswers = {ui::vbYes};
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSInfo);
    EXPECT_EQ(webVersion, "R0116");

    // BIOS Download: the image lands in the Vault.
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSDownload);
    const std::string image = nvx::test::ReadFile(site / "public" / "bios" / "R0116.BIN");
    EXPECT_EQ(vault.read("flashbio/R0116.BIN"), image);
    EXPECT_NE(vault.read("BIOS.INI").find("NewVersion=R0116\r\n"), std::string::npos);

    // Package update: the installer puts the new package into the Vault, everything is reloaded.
    main->mnuNvx_Click(mnuNvxItem::kUpdate);
    EXPECT_NE(vault.read("QMDiags.ini").find("Version=4.3.0\r\n"), std::string::npos);
    EXPECT_EQ(vault.read("DIAG/QMDIAG.EXE"), "Norvex off-line diagnostics 4.3.0\r\n");
    EXPECT_EQ(main->View(), nullptr) << "the reload closes the viewer";

    // BIOS Update with the image already in the Vault and "Clear settings": the flash is
    // scheduled, the restart recorded, and the program ends.
    modal["frmUpdateBIOS"] = [](QDialog& dialog) {
        auto& update = static_cast<frmUpdateBIOS&>(dialog);
        update.optCurrent->setChecked(true);
        EXPECT_TRUE(update.chkClear->isChecked()) << "a Meridian notebook always clears the settings";
        update.OKButton->click();
    };
    ui->messageAnswers = {ui::vbYes};
    const size_t messagesBefore = ui->messages.size();
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSUpdate);
    ASSERT_EQ(ui->messages.size(), messagesBefore + 1);
    EXPECT_EQ(ui->messages.back().title, "Update BIOS");
    EXPECT_EQ(support->passwords, std::vector<std::string>{""});
    EXPECT_EQ(support->shutdowns, 1);
    EXPECT_NE(vault.read("config.sys"), configBefore);
    EXPECT_NE(vault.read("vaultconf.ini"), vaultconfBefore);
    const std::string hive = nvx::test::ReadFile(dir / "user" / "HKCU.reg");
    EXPECT_NE(hive.find("RunOnce]"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"NvxWin\"=\"\\\"" + nvx::sys::ProgramFolder() + "/NvxWin\\\"\""), std::string::npos)
        << hive;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MainForm(), nullptr) << "the main window was unloaded";
}

// After a support-ticket update the RunOnce runner starts the program again, with the viewer.
TEST_F(Walk, TheRunOnceRunnerStartsTheProgramAgainWithTheViewer) {
    Language("en-restart");
    DemoWorld();
    frmMain* main = Start("");
    ASSERT_NE(main, nullptr);
    ui->messageAnswers = {ui::vbYes};
    main->mnuST_Click(mnuSTItem::kUpdate);
    EXPECT_EQ(support->shutdowns, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(MainForm(), nullptr) << "the main window was unloaded";
    EndMain();

    if (geteuid() != 0)
        GTEST_SKIP() << "the restarted program checks for an administrator: run as root";
    // The restarted program asks the service, as it does on a user's machine: a private system bus
    // that starts the built nvxd in this world (the bus and nvxd have this process's settings).
    QProcess bus;
    bus.start(NVX_SOURCE_DIR "/scripts/private-bus", {QString::fromStdString((dir / "bus").string()),
                                                      QString::fromStdString(nvx::sys::ProgramFolder())});
    ASSERT_TRUE(bus.waitForFinished(30000));
    ASSERT_EQ(bus.exitCode(), 0) << bus.readAllStandardError().toStdString();
    const QString address = QString::fromUtf8(bus.readAllStandardOutput()).trimmed();
    const pid_t busPid = std::stoi(nvx::test::ReadFile(dir / "bus" / "pid"));
    const struct StopBus {
        pid_t pid;
        ~StopBus() { ::kill(pid, SIGTERM); }  // nvxd ends with its bus
    } stopBus{busPid};
    QProcess runner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
    environment.insert("NVXWIN_SCREENSHOT_DIR", QString::fromStdString(shots.string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    runner.setProcessEnvironment(environment);
    // The program outlives the runner: its output must not go to a pipe that closes under it.
    runner.setStandardOutputFile(QProcess::nullDevice());
    runner.setStandardErrorFile(QProcess::nullDevice());
    runner.start(QString::fromStdString(nvx::sys::ProgramFolder() + "/nvx-runonce"), {});
    ASSERT_TRUE(runner.waitForFinished(60000));
    EXPECT_EQ(runner.exitCode(), 0);
    // The runner starts the program and goes; the program saves its pictures, then quits.
    for (int i = 0; i < 600 && !fs::exists(shots / "main-wide.png"); ++i) QThread::msleep(50);
    EXPECT_TRUE(fs::exists(shots / "main.png"));
    EXPECT_TRUE(fs::exists(shots / "viewer.png")) << "the program came back with the viewer open";
    EXPECT_EQ(nvx::test::ReadFile(dir / "user" / "HKCU.reg").find("VIEWST"), std::string::npos)
        << "the runner used the value up";
}

// The first steps in German and Japanese: the windows speak the user's language.
TEST_F(Walk, FirstStepsInGermanAndJapanese) {
    const struct {
        const char* language;
        const char* locale;
    } languages[] = {{"de", "de_DE.UTF-8"}, {"ja", "ja_JP.UTF-8"}};
    for (const auto& l : languages) {
        Language(l.language);
        DemoWorld();
        nvx::test::ScopedEnv locale{"LC_ALL", l.locale};
        frmMain* main = Start("VIEWST");
        ASSERT_NE(main, nullptr) << l.language;
        ASSERT_NE(main->View(), nullptr);
        QString title;
        modal["frmComments"] = [&](QDialog& dialog) {
            title = dialog.windowTitle();
            static_cast<frmComments&>(dialog).cmdCancel_Click();
        };
        main->tbrMenu_ButtonClick(tbrMenuButton::kComments);
        EXPECT_EQ(title.toStdString(), LoadText(txt::kTitleEditComments)) << l.language;
        EXPECT_NE(title.toStdString(), "Edit Comments") << l.language;
        modal["frmSendST"] = [&](QDialog& dialog) {
            title = dialog.windowTitle();
            static_cast<frmSendST&>(dialog).cmdCancel->click();
        };
        main->tbrMenu_ButtonClick(tbrMenuButton::kSendMail);
        EXPECT_EQ(title.toStdString(), LoadText(txt::kTitleSendByMail)) << l.language;
        ui->messageAnswers = {ui::vbYes};
        modal["frmBIOSDownLoad"] = [&](QDialog& dialog) {
            title = dialog.windowTitle();
            static_cast<frmBIOSDownLoad&>(dialog).CancelButton->click();
        };
        modal["frmBIOSInfo"] = [](QDialog& dialog) { static_cast<frmBIOSInfo&>(dialog).OKButton->click(); };
        main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSInfo);
        EXPECT_EQ(title.toStdString(), LoadText(txt::kTitleConnect)) << l.language;
        main->close();
        EndMain();
    }
}

// The same walk on a full Vault: every save, install and schedule that cannot be done says why
// in an error box, the dialogs stay open with what the user typed, nothing is scheduled, nothing
// restarts, and the program goes on. The error boxes are pictured too.
TEST_F(Walk, OnAFullVaultEveryFailureIsShownAndNothingIsScheduled) {
    Language("en-full");
    DemoWorld();
    ui->onMessage = [this](const ui::ScriptedUi::Message& message) {
        const auto icon = (message.style & ui::kIconMask) == ui::vbCritical ? QMessageBox::Critical
                                                                            : QMessageBox::Information;
        QMessageBox box(icon, QString::fromStdString(message.title), QString::fromStdString(message.prompt));
        box.show();
        Picture(box, "message");
        return 0;  // the script answers
    };
    frmMain* main = Start("viewst");
    ASSERT_NE(main, nullptr);
    // The BIOS image comes down while there is room, so that the flash has an image to schedule.
    modal["frmBIOSDownLoad"] = [](QDialog& dialog) {
        static_cast<frmBIOSDownLoad&>(dialog).OKButton->click();
    };
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSDownload);
    ASSERT_NE(vault.read("BIOS.INI").find("NewVersion=R0116"), std::string::npos);

    testing::UnwritableVault full(vault.path(), testing::UnwritableVault::Full);
    const std::string before = nvx::test::FolderSnapshot(vault.path());
    auto errorBoxes = [&] {
        std::vector<std::string> prompts;
        for (const auto& m : ui->messages)
            if (m.title == "Error")
                prompts.push_back(m.prompt);
        return prompts;
    };

    // Comments: OK says why and the window stays open with the text; Cancel then closes it.
    bool stayedOpen = false;
    modal["frmComments"] = [&](QDialog& dialog) {
        auto& comments = static_cast<frmComments&>(dialog);
        comments.txtSymptoms->setPlainText("The wireless adapter drops the connection");
        comments.cmdOk->click();
        stayedOpen = comments.isVisible() && comments.txtSymptoms->toPlainText().startsWith("The wireless");
        Picture(comments, "comments-still-open");
        comments.cmdCancel->click();
    };
    main->tbrMenu_ButtonClick(tbrMenuButton::kComments);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(errorBoxes().size(), 1u);

    // Connection options: the same.
    modal["frmOptions"] = [&](QDialog& dialog) {
        auto& options = static_cast<frmOptions&>(dialog);
        options.txtTo->setText("desk@example.org");
        options.cmdOk->click();
        stayedOpen = options.isVisible() && options.txtTo->text() == "desk@example.org";
        options.cmdCancel->click();
    };
    stayedOpen = false;
    main->mnuTools_Click(mnuToolsItem::kOptions);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(errorBoxes().size(), 2u);

    // The package update: the installer's message.
    main->mnuNvx_Click(mnuNvxItem::kUpdate);
    ASSERT_EQ(errorBoxes().size(), 3u);
    EXPECT_EQ(errorBoxes().back(), "Update Failed\r\nQM Utility Partition is full.");

    // BIOS update with the image in the Vault, and the support-ticket update: nothing scheduled.
    modal["frmUpdateBIOS"] = [](QDialog& dialog) {
        auto& update = static_cast<frmUpdateBIOS&>(dialog);
        update.optCurrent->setChecked(true);
        update.OKButton->click();
    };
    ui->messageAnswers = {ui::vbYes};
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSUpdate);
    ASSERT_EQ(errorBoxes().size(), 4u);
    EXPECT_EQ(errorBoxes().back().rfind("Update Failed\r\n", 0), 0u) << errorBoxes().back();
    ui->messageAnswers = {ui::vbYes};
    main->mnuST_Click(mnuSTItem::kUpdate);
    ASSERT_EQ(errorBoxes().size(), 5u);
    EXPECT_EQ(errorBoxes().back().rfind("Update Failed\r\n", 0), 0u);

    EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), before) << "the Vault as it was";
    EXPECT_EQ(support->shutdowns, 0);
    EXPECT_EQ(nvx::test::ReadFile(dir / "user" / "HKCU.reg").find("RunOnce]"), std::string::npos);
    EXPECT_EQ(MainForm(), main) << "the program goes on";
}

}  // namespace
}  // namespace nvxwin
