// The update commands from the main window: the order of their dialogs and questions, the flash
// requirements and the confirmation, the BIOS password on the notebooks, and what gets scheduled.
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>

#include "UpdateWorld.h"
#include "nvx/system/Paths.h"
#include "nvxwin/forms/UpdateCommands.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/testing/UnwritableVault.h"
#include "nvxwin/vault/FlashRules.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;
using testing::UpdateWorld;

// The registry key where a scheduled run writes the program's command under the "NvxWin" value.
constexpr char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// Yes/No questions with the second button, No, as the default.
constexpr int kQuestion = ui::vbYesNo | ui::vbDefaultButton2 | ui::vbInformation;

// The fixed lines of the flash confirmation around the requirement lines.
const std::string kHead =
    "A new system BIOS is about to be installed on your system.\r\nTo ensure success:\r\n"
    "- DO NOT interrupt the update process.\r\n";
const std::string kTail =
    "Your computer needs to restart in order to complete this operation.\r\n"
    "Before you continue save all files and close any open application.\r\nContinue?";
// Only a notebook's confirmation carries this caution, between the blank line and the tail.
const std::string kCaution =
    "CAUTION: During the process do not plug/unplug the AC adapter, dock/undock the notebook or press any "
    "key. "
    "Interrupting the update process may damage the notebook requiring a service repair.\r\n";

// The destructor deletes the main window and clears the handler of every command that
// InstallUpdateCommands set, so none outlives the test.
struct UpdateCommands : UpdateWorld {
    QPointer<frmMain> main;
    std::string configSys;

    UpdateCommands() { InstallUpdateCommands(); }
    ~UpdateCommands() override {
        delete main;
        for (auto command :
             {LaterCommand::UpdateSupportTicket, LaterCommand::BIOSDownload, LaterCommand::BIOSUpdate,
              LaterCommand::BIOSInfo, LaterCommand::PackageUpdate, LaterCommand::PackageInfo})
            SetCommandHandler(command, {});
    }

    // The demo Vault on a LAN, an image waiting in the Vault, and the main window.
    void Load(bool imageInVault = true) {
        Lan();
        if (imageInVault)
            vault.write("BIOS.INI", "[BIOS]\r\nNewVersion=HA.M1.14\r\n");
        // Snapshot of config.sys before anything runs, compared against to tell whether something
        // was scheduled.
        configSys = vault.read("config.sys");
        main = new frmMain;
        main->show();
    }

    std::string RunOnce() const {
        return GetKeyValue(nvx::registry::HKEY_CURRENT_USER, kRunOnce, "NvxWin", "");
    }
    bool FlashScheduled() const {
        return vault.read("config.sys").find("include=FBUpdate") != std::string::npos;
    }
    bool NothingScheduled() const {
        // Nothing is scheduled only when config.sys is unchanged, the RunOnce value is empty and
        // no shutdown was asked for.
        return vault.read("config.sys") == configSys && RunOnce().empty() && wsp->shutdowns == 0;
    }
    // The main window has been unloaded (Exit).
    bool Ended() {
        // A window closed with deleteLater is only destroyed when deferred deletes are delivered,
        // which is done here explicitly; the QPointer then reads null.
        app.processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return main.isNull();
    }
};

// Choosing the current image shows only frmUpdateBIOS and one confirmation, then schedules the
// unattended flash, turns off asking, writes the restart command and shuts down.
TEST_F(UpdateCommands, UseCurrentSkipsTheDownloadAndSchedulesTheFlash) {
    Desktop();
    Load();
    vault.write("flashbio/info.ini", "[Requirements]\r\nAC=Y\r\n");
    onUpdateBIOS = [](frmUpdateBIOS& d) {
        d.optCurrent->setChecked(true);
        d.OKButton->click();
    };
    ui->messageAnswers = {ui::vbYes};
    main->mnuBIOS_Click(mnuBIOSItem::kUpdate);

    EXPECT_EQ(shown, std::vector<std::string>{"frmUpdateBIOS"});
    ASSERT_EQ(ui->messages.size(), 1u);
    // The example of a machine other than the notebook whose requirements hold only AC=Y.
    EXPECT_EQ(ui->messages[0].prompt,
              kHead + "- Attach an active AC adapter to the notebook.\r\n\r\n" + kTail);
    EXPECT_EQ(ui->messages[0].style, kQuestion);
    EXPECT_EQ(ui->messages[0].title, "Update BIOS");
    // Off the notebooks no password is checked at all.
    EXPECT_TRUE(firmware->checked.empty()) << "no password step off the notebooks";
    EXPECT_NE(vault.read("config.sys").find("include=FBUpdateUnattended"), std::string::npos);
    EXPECT_NE(vault.read("vaultconf.ini").find("AskUser=N"), std::string::npos);
    EXPECT_EQ(RunOnce(), "\"" + nvx::sys::ProgramFolder() + "/NvxWin\"");
    EXPECT_EQ(wsp->shutdowns, 1);
    EXPECT_TRUE(Ended());
}

TEST_F(UpdateCommands, BiosUpdateEndsWhereTheUserOrTheVaultSaysSo) {
    Desktop();
    struct Case {
        const char* name;
        bool image;               // an image waits in the Vault
        bool cancelChoice;        // Cancel in frmUpdateBIOS
        bool cancelDialog;        // Cancel in the download dialog
        bool cancelled, cannot;   // the progress window's outcome
        std::deque<int> answers;  // the questions, in order
        std::vector<std::string> titles;
        std::vector<std::string> dialogs;
        bool scheduled;
    };
    const std::vector<std::string> downloaded{"frmUpdateBIOS", "frmBIOSDownLoad", "frmProcessing"};
    const std::vector<Case> cases{
        {"choice cancelled", true, true, false, false, false, {}, {}, {"frmUpdateBIOS"}, false},
        {"download dialog cancelled",
         true,
         false,
         true,
         false,
         false,
         {},
         {},
         {"frmUpdateBIOS", "frmBIOSDownLoad"},
         false},
        {"download cancelled", true, false, false, true, false, {}, {}, downloaded, false},
        // Nothing to download: the flow says so, then asks whether the current image will do.
        {"cannot download, No",
         true,
         false,
         false,
         false,
         true,
         {ui::vbOK, ui::vbNo},
         {"Update BIOS", "Update BIOS"},
         downloaded,
         false},
        {"cannot download, Yes",
         true,
         false,
         false,
         false,
         true,
         {ui::vbOK, ui::vbYes, ui::vbYes},
         {"Update BIOS", "Update BIOS", "Update BIOS"},
         downloaded,
         true},
        {"cannot download though cancelled",
         true,
         false,
         false,
         true,
         true,
         {ui::vbOK, ui::vbYes, ui::vbYes},
         {"Update BIOS", "Update BIOS", "Update BIOS"},
         downloaded,
         true},
        {"downloaded, confirmed",
         true,
         false,
         false,
         false,
         false,
         {ui::vbYes},
         {"Update BIOS"},
         downloaded,
         true},
        {"downloaded, not confirmed",
         true,
         false,
         false,
         false,
         false,
         {ui::vbNo},
         {"Update BIOS"},
         downloaded,
         false},
        {"no image", false, false, false, false, false, {}, {"Error"}, downloaded, false},
    };
    // Each case restores config.sys, vaultconf.ini, BIOS.INI, the RunOnce value and the counters,
    // and gets a new main window, so no case sees another's changes.
    Lan();
    configSys = vault.read("config.sys");
    const std::string vaultconf = vault.read("vaultconf.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault.write("config.sys", configSys);
        vault.write("vaultconf.ini", vaultconf);
        vault.write("BIOS.INI", c.image ? "[BIOS]\r\nNewVersion=HA.M1.14\r\n" : "[BIOS]\r\n");
        ui->messages.clear();
        shown.clear();
        wsp->shutdowns = 0;
        EXPECT_TRUE(WriteUserString(kRunOnce, "NvxWin", ""));
        onUpdateBIOS = [&](frmUpdateBIOS& d) { (c.cancelChoice ? d.CancelButton : d.OKButton)->click(); };
        onDownload = [&](frmBIOSDownLoad& d) { (c.cancelDialog ? d.CancelButton : d.OKButton)->click(); };
        // These flags script the outcome the progress window reports.
        progressCancelled = c.cancelled;
        progressCannotDownload = c.cannot;
        ui->messageAnswers = c.answers;
        main = new frmMain;
        main->mnuBIOS_Click(mnuBIOSItem::kUpdate);

        EXPECT_EQ(shown, c.dialogs);
        EXPECT_EQ(Titles(), c.titles);
        // Cannot-download first tells "No new BIOS image available.", then asks about the current
        // image; a Yes leads to the flash confirmation, and the cannot flag wins even when
        // cancelled is also set.
        if (c.cannot && !c.titles.empty()) {
            EXPECT_EQ(ui->messages[0].prompt, "No new BIOS image available.");
            EXPECT_EQ(ui->messages[1].prompt, "Do you want to proceed with the current BIOS image?");
            EXPECT_EQ(ui->messages[1].style, kQuestion);
        }
        // With no image the download dialogs run, but the only message is the error, and nothing
        // is scheduled.
        if (!c.image) {
            ASSERT_EQ(ui->messages.size(), 1u);
            EXPECT_EQ(
                ui->messages[0].prompt,
                "You need first to successfully download a new BIOS in order to complete this operation.");
            EXPECT_EQ(ui->messages[0].style, ui::vbOKOnly | ui::vbCritical);
        }
        EXPECT_EQ(FlashScheduled(), c.scheduled);
        EXPECT_EQ(wsp->shutdowns, c.scheduled ? 1 : 0);
        EXPECT_EQ(RunOnce().empty(), !c.scheduled);
        EXPECT_EQ(Ended(), c.scheduled);
        // Deleting a QPointer that Ended already nulled does nothing.
        delete main;
    }
}

// An off-line run that cannot be prepared (config.sys missing, a full or read-only Vault) ends
// either update with "Update Failed" and the reason; nothing is scheduled, nothing restarts.
TEST_F(UpdateCommands, AFailedScheduleSaysWhyAndNothingRestarts) {
    Desktop();
    Load();
    onUpdateBIOS = [](frmUpdateBIOS& d) {
        d.optCurrent->setChecked(true);
        d.OKButton->click();
    };
    struct Condition {
        const char* name;
        // make returns a shared_ptr whose deleter undoes the condition when it goes out of scope;
        // a null pointer with a deleter still runs it, as for config.sys.
        std::function<std::shared_ptr<void>()> make;
        const char* reason;  // in the error box
    };
    const Condition conditions[] = {
        {"config.sys missing",
         [&] {
             fs::remove(vault.path() / "config.sys");
             return std::shared_ptr<void>(nullptr, [&](void*) { vault.write("config.sys", configSys); });
         },
         "Update Failed\r\n"},
        {"full", [&] { return testing::MakeUnwritable(vault.path(), testing::UnwritableVault::Full); },
         "Update Failed\r\n"},
        // Refused before anything is asked: the Vault cannot be written.
        {"read-only",
         [&] { return testing::MakeUnwritable(vault.path(), testing::UnwritableVault::ReadOnly); },
         "is read-only"},
    };
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"BIOS update", [&] { main->mnuBIOS_Click(mnuBIOSItem::kUpdate); }},
        {"support ticket update", [&] { main->mnuST_Click(mnuSTItem::kUpdate); }},
    };
    for (const auto& condition : conditions) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(condition.name) + ", " + command.name);
            const auto broken = condition.make();
            // config.sys's undo pointer is null too, hence the name check: only a read-only Vault
            // that could not be made unwritable is skipped.
            if (!broken && std::string(condition.name) == "read-only")
                continue;  // root without mount rights: a folder's mode does not stop it
            // Snapshots of both Vault files, so the failure can be shown to leave them as they
            // were.
            const std::string vaultconf = vault.exists("vaultconf.ini") ? vault.read("vaultconf.ini") : "";
            const std::string config = vault.exists("config.sys") ? vault.read("config.sys") : "";
            ui->messages.clear();
            // Two Yes answers cover every question either command can ask before it fails.
            ui->messageAnswers = {ui::vbYes, ui::vbYes};
            command.run();

            ASSERT_FALSE(ui->messages.empty());
            const auto& box = ui->messages.back();
            EXPECT_EQ(box.title, "Error");
            EXPECT_EQ(box.style, ui::vbCritical);
            EXPECT_NE(box.prompt.find(condition.reason), std::string::npos) << box.prompt;
            // The prompt must say more than the reason alone.
            EXPECT_GT(box.prompt.size(), std::string(condition.reason).size()) << "the reason is given";
            EXPECT_EQ(vault.exists("config.sys") ? vault.read("config.sys") : "", config);
            EXPECT_EQ(vault.exists("vaultconf.ini") ? vault.read("vaultconf.ini") : "", vaultconf);
            EXPECT_TRUE(RunOnce().empty());
            EXPECT_EQ(wsp->shutdowns, 0);
            EXPECT_FALSE(Ended());
        }
    }
}

// The run is prepared but the restart command fails: the program stays and says so, instead of
// ending as if the computer were restarting.
TEST_F(UpdateCommands, ARestartThatFailsIsShownAndTheProgramStays) {
    Desktop();
    Load();
    // The restart fails after the run was prepared: the flash stays scheduled, one shutdown is
    // tried, an error follows the confirmation and the window stays open.
    wsp->restartCommandWorks = false;
    onUpdateBIOS = [](frmUpdateBIOS& d) {
        d.optCurrent->setChecked(true);
        d.OKButton->click();
    };
    ui->messageAnswers = {ui::vbYes};
    main->mnuBIOS_Click(mnuBIOSItem::kUpdate);
    EXPECT_TRUE(FlashScheduled());
    EXPECT_EQ(wsp->shutdowns, 1);
    ASSERT_EQ(Titles(), (std::vector<std::string>{"Update BIOS", "Error"}));
    EXPECT_NE(ui->messages.back().prompt.find("could not be restarted"), std::string::npos);
    EXPECT_FALSE(Ended());
}

// A flag counts only inside [Requirements]; "Y", "yes" or "y" and "N", " n" or "No" pick a line,
// while "1" or an empty value picks none; lines come out as AC, Docked, Reset, ResetDock whatever
// the file's order.
TEST_F(UpdateCommands, RequirementFlagsPickTheirLines) {
    Lan();
    struct Case {
        const char* file;  // nullptr: no requirements file
        std::string lines;
    };
    const std::vector<Case> cases{
        {"[Requirements]\r\nAC=yes\r\n", "- Attach an active AC adapter to the notebook.\r\n"},
        {"[Requirements]\r\nAC= n\r\n", "- DO NOT attach an active AC adapter to the notebook.\r\n"},
        {"[Requirements]\r\nAC=1\r\nDocked=\r\n", ""},
        {nullptr, ""},
        {"[Other]\r\nAC=Y\r\n", ""},
        {"[Requirements]\r\nResetDock=N\r\nReset=y\r\nDocked=No\r\nAC=Yes\r\n",
         "- Attach an active AC adapter to the notebook.\r\n- The notebook must NOT be docked.\r\n"
         "- When the process is complete reset the notebook.\r\n"
         "- When the process is complete DO NOT reset the dock.\r\n"},
        {"[Requirements]\r\nDocked=Y\r\nReset=N\r\nResetDock=Y\r\n",
         "- The notebook must be docked.\r\n- When the process is complete DO NOT reset the notebook.\r\n"
         "- When the process is complete reset the dock.\r\n"},
    };
    for (const Case& c : cases) {
        fs::remove(vault.path() / "flashbio/info.ini");
        if (c.file)
            vault.write("flashbio/info.ini", c.file);
        // Compares whether the tmp folder is empty before and after, so a local copy left behind
        // by reading the requirements is noticed.
        const auto before = fs::directory_iterator(dir / "tmp") == fs::directory_iterator();
        EXPECT_EQ(FlashConfirmationText(ReadFlashRequirements(), false), kHead + c.lines + "\r\n" + kTail)
            << (c.file ? c.file : "no file");
        EXPECT_EQ(before, fs::directory_iterator(dir / "tmp") == fs::directory_iterator())
            << "the local copy is removed";
    }
    // With no lines and the notebook flag the caution follows the blank line.
    EXPECT_EQ(FlashConfirmationText({}, true), kHead + "\r\n" + kCaution + kTail);
}

TEST_F(UpdateCommands, NotebookUpdateAsksForTheAdministratorPasswordWhenOneIsSet) {
    // The fixture's default machine is the notebook; with a password set the password window comes
    // after the download steps.
    Load();
    firmware->adminPassword = 1;
    vault.write("flashbio/info.ini", "[Requirements]\r\nAC=Y\r\n");
    onPassword = [](frmBIOSPwd& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Update BIOS");
        d.txtBIOSPwd->setText("  s3cret ");
        d.OKButton->click();
    };
    ui->messageAnswers = {ui::vbYes};
    main->mnuBIOS_Click(mnuBIOSItem::kUpdate);

    EXPECT_EQ(shown,
              (std::vector<std::string>{"frmUpdateBIOS", "frmBIOSDownLoad", "frmProcessing", "frmBIOSPwd"}));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].prompt,
              kHead + "- Attach an active AC adapter to the notebook.\r\n\r\n" + kCaution + kTail);
    // Leading and trailing spaces of the typed password are dropped before the firmware checks it.
    EXPECT_EQ(firmware->checked, std::vector<std::string>{"s3cret"});
    EXPECT_NE(vault.read("config.sys").find("include=FBUpdateClearCMOSUnattended"), std::string::npos)
        << "the notebook always clears the settings";
    EXPECT_EQ(wsp->shutdowns, 1);
    EXPECT_TRUE(Ended());
}

TEST_F(UpdateCommands, NotebookPasswordStepOutcomes) {
    struct Case {
        const char* name;
        std::int16_t adminPassword, verdict;
        bool cancel;
        const char* typed;
        std::vector<std::string> checked;
        bool refused, scheduled;
    };
    // With no password set the firmware is still asked once with an empty one; verdict 0 refuses
    // with "Invalid Password.", while -1 lets the flash go on; a cancelled window checks nothing.
    const std::vector<Case> cases{
        {"no password set", 0, -1, false, "guess", {""}, false, true},
        {"wrong password", 1, 0, false, "guess", {"guess"}, true, false},
        {"password window cancelled", 1, -1, true, "guess", {}, false, false},
        // The one encoding of both front ends: the firmware gets the Latin-1 byte of the "ä".
        {"a password with an umlaut", 1, -1, false, "p\u00e4sswort", {"p\xe4sswort"}, false, true},
    };
    Load();
    const std::string vaultconf = vault.read("vaultconf.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault.write("config.sys", configSys);
        ui->messages.clear();
        shown.clear();
        firmware->checked.clear();
        wsp->shutdowns = 0;
        firmware->adminPassword = c.adminPassword;
        firmware->verdict = c.verdict;
        onUpdateBIOS = [](frmUpdateBIOS& d) {
            d.optCurrent->setChecked(true);
            d.OKButton->click();
        };
        onPassword = [&](frmBIOSPwd& d) {
            d.txtBIOSPwd->setText(QString::fromUtf8(c.typed));
            (c.cancel ? d.CancelButton : d.OKButton)->click();
        };
        ui->messageAnswers = {ui::vbYes};
        // A scheduled case ends the main window, so a new one is made only when the QPointer reads
        // null.
        if (!main)
            main = new frmMain;
        main->mnuBIOS_Click(mnuBIOSItem::kUpdate);

        EXPECT_EQ(firmware->checked, c.checked);
        // The password window appears only when an administrator password is set.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "frmBIOSPwd"), c.adminPassword ? 1 : 0);
        if (c.refused) {
            ASSERT_EQ(ui->messages.size(), 2u);
            EXPECT_EQ(ui->messages[1].prompt, "Invalid Password.");
            EXPECT_EQ(ui->messages[1].style, ui::vbOKOnly | ui::vbCritical);
            EXPECT_EQ(ui->messages[1].title, "Error");
        } else {
            EXPECT_EQ(ui->messages.size(), 1u);
        }
        EXPECT_EQ(FlashScheduled(), c.scheduled);
        EXPECT_EQ(wsp->shutdowns, c.scheduled ? 1 : 0);
        EXPECT_EQ(Ended(), c.scheduled);
    }
}

TEST_F(UpdateCommands, SupportTicketUpdateSchedulesTheOfflineRunAndRestartsOnlyOnYes) {
    Desktop();
    Load();
    const std::string vaultconf = vault.read("vaultconf.ini");
    struct Case {
        int answer;
        bool prepared, restarted;
    };
    for (const Case c :
         {Case{ui::vbCancel, false, false}, Case{ui::vbNo, true, false}, Case{ui::vbYes, true, true}}) {
        SCOPED_TRACE(c.answer);
        vault.write("config.sys", configSys);
        vault.write("vaultconf.ini", vaultconf);
        ui->messages.clear();
        ui->messageAnswers = {c.answer};
        main->mnuST_Click(mnuSTItem::kUpdate);

        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].prompt,
                  "Your computer needs to restart in order to complete this operation.\r\n"
                  "Before you continue save all files and close any open application.\r\n"
                  "Continue?");
        EXPECT_EQ(ui->messages[0].style, ui::vbYesNoCancel | ui::vbDefaultButton3 | ui::vbInformation);
        EXPECT_EQ(ui->messages[0].title, "Update Support Ticket");
        EXPECT_EQ(vault.read("config.sys") != configSys, c.prepared);
        EXPECT_EQ(RunOnce(), c.restarted ? "\"" + nvx::sys::ProgramFolder() + "/NvxWin\" VIEWST" : "");
        EXPECT_EQ(wsp->shutdowns, c.restarted ? 1 : 0);
        EXPECT_EQ(Ended(), c.restarted);
        // This command shows no dialogs on a desktop.
        EXPECT_TRUE(shown.empty());
    }
}

// A wrong password on the notebook ends the command with an error: nothing is scheduled and the
// program stays.
TEST_F(UpdateCommands, NotebookSupportTicketUpdateChecksThePasswordFirst) {
    Load();
    firmware->adminPassword = 1;
    firmware->verdict = 0;
    onPassword = [](frmBIOSPwd& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Update Support Ticket");
        d.txtBIOSPwd->setText("wrong");
        d.OKButton->click();
    };
    ui->messageAnswers = {ui::vbYes};
    main->mnuST_Click(mnuSTItem::kUpdate);
    EXPECT_EQ(shown, std::vector<std::string>{"frmBIOSPwd"});
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Update Support Ticket", "Error"}));
    EXPECT_TRUE(NothingScheduled());
    EXPECT_FALSE(Ended());
}

TEST_F(UpdateCommands, InfoCommandsAskToConnectAndShowTheirWindowEitherWay) {
    Load();
    RememberWebVersions(usecases::UpdateKind::BIOS, {{"web", "HA.M1.15"}});
    struct Case {
        const char* name;
        std::function<void()> click;
        int answer;
        std::string prompt, title;
        std::vector<std::string> dialogs, actions;
    };
    // The lambdas capture a copy of the QPointer, so each call reaches the current main window.
    QPointer<frmMain> m = main;
    const std::string biosPrompt =
        "In order to check the latest BIOS version available in the Web, a connection is necessary.\r\n"
        "Do you want to connect now?";
    const std::string nvxPrompt =
        "In order to check the latest Norvex Update available on the Web, a connection is necessary.\r\n"
        "Do you want to connect now?";
    // Yes runs the download dialog and the progress window with the info action before the info
    // window; No shows the info window straight away with the values already known.
    const std::vector<Case> cases{
        {"BIOS info, Yes",
         [m] { m->mnuBIOS_Click(mnuBIOSItem::kInfo); },
         ui::vbYes,
         biosPrompt,
         "BIOS Info",
         {"frmBIOSDownLoad", "frmProcessing", "frmBIOSInfo"},
         {"BIOSINFO"}},
        {"BIOS info, No",
         [m] { m->tbrMenu_ButtonClick(tbrMenuButton::kBIOSInfo); },
         ui::vbNo,
         biosPrompt,
         "BIOS Info",
         {"frmBIOSInfo"},
         {}},
        {"package info, Yes",
         [m] { m->mnuNvx_Click(mnuNvxItem::kInfo); },
         ui::vbYes,
         nvxPrompt,
         "Norvex Info",
         {"frmBIOSDownLoad", "frmProcessing", "frmNvxInfo"},
         {"NVXINFO"}},
        {"package info, No",
         [m] { m->mnuNvx_Click(mnuNvxItem::kInfo); },
         ui::vbNo,
         nvxPrompt,
         "Norvex Info",
         {"frmNvxInfo"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->messages.clear();
        shown.clear();
        actions.clear();
        std::string webVersion;
        bool infoOnlyLayout = false;
        // onOther sees the dialogs the fixture does not script, here the info windows, to read
        // what they show.
        onOther = [&](QDialog& d) {
            if (auto* bios = qobject_cast<frmBIOSInfo*>(&d))
                webVersion = bios->txtVerWEB->text().toStdString();
            if (auto* nvx = qobject_cast<frmNvxInfo*>(&d))
                infoOnlyLayout = nvx->GetInfoOnly && !nvx->lblQuestion->isVisible();
        };
        ui->messageAnswers = {c.answer};
        c.click();
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].prompt, c.prompt);
        EXPECT_EQ(ui->messages[0].style, kQuestion);
        EXPECT_EQ(ui->messages[0].title, c.title);
        EXPECT_EQ(shown, c.dialogs);
        EXPECT_EQ(actions, c.actions);
        if (shown.back() == "frmBIOSInfo")
            EXPECT_EQ(webVersion, "HA.M1.15") << "the values already known";
        else
            EXPECT_TRUE(infoOnlyLayout);
    }
}

// The toolbar button and the menu item both run the BIOS download action, and the package update
// menu runs the package download; none asks or schedules anything.
TEST_F(UpdateCommands, DownloadCommandsRunTheirActions) {
    Load();
    main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSDownload);
    main->mnuBIOS_Click(mnuBIOSItem::kDownload);
    main->mnuNvx_Click(mnuNvxItem::kUpdate);
    EXPECT_EQ(actions, (std::vector<std::string>{"DWLDBIOS", "DWLDBIOS", "DWLDNVX"}));
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(NothingScheduled());
    EXPECT_FALSE(Ended());
}

}  // namespace
}  // namespace nvxwin
