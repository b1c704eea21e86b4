// The progress window: the closing message of each outcome, Cancel before the start, an unknown
// action word, and the package update (command-line split, installer run, the main window reset).
#include <stdlib.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <optional>

#include "MailWorld.h"
#include "nvx/system/TempFiles.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/forms/frmReadme.h"
#include "nvxwin/net/InstallerRun.h"
#include "nvxwin/state/Backend.h"

namespace nvxwin {
namespace {

using testing::MailWorld;
namespace fs = std::filesystem;

// Adds a helper that shows the progress window as a dialog would, with the fake clock driving it.
struct ProcessingTest : MailWorld {
    // Shows a progress window for `action` as a dialog does, and gives it back after it hid.
    std::unique_ptr<frmProcessing> Run(const std::string& action, bool cancelFirst = false) {
        // The hook runs while ShowModal is in progress: it may click Command1 (the cancel) first,
        // then advances the clock 500 ms, the moment the action starts; afterwards the form must
        // be hidden and its Caller null.
        auto form = std::make_unique<frmProcessing>();
        form->Action = action;
        // Capturing form by reference is valid because the hook only runs inside ShowModal, before
        // Run returns.
        modal["frmProcessing"] = [this, &form, cancelFirst](QDialog&) {
            if (cancelFirst)
                form->Command1->click();
            clock.Advance(std::chrono::milliseconds(500));
        };
        forms::ShowModal(*form);
        EXPECT_FALSE(form->isVisible()) << action;
        EXPECT_TRUE(form->Caller.isNull());
        return form;
    }
};

// All cases share one mail sink and run in order, and no setUp is undone, so "no LAN" must stay
// last and only the first case may deliver a message.
TEST_F(ProcessingTest, SendMailOutcomes) {
    StartSink();
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool cancelFirst;
        std::vector<std::string> messages;  // prompt|title
        std::string errorDetailsStart;      // empty: no error window
    };
    const Case cases[] = {
        {"sent", [] {}, false, {}, ""},
        {"cancel before the start", [] {}, true, {"Process Interrupted!|Canceled"}, ""},
        {"closed port",
         [this] { Network("127.0.0.1:1"); },
         false,
         {},
         "SMTP : Connection Error - (Couldn't connect to server)"},
        {"no LAN", [] { nvx::wsp::SetBoundLibrary(nullptr); }, false, {}, "LAN : (-1) LAN Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        ui->messages.clear();
        errorBoxes.clear();
        const auto form = Run("SENDMAIL", c.cancelFirst);
        std::vector<std::string> messages;
        for (const auto& m : ui->messages) {
            messages.push_back(m.prompt + "|" + m.title);
            // Every message box of this window is OK-only and critical.
            EXPECT_EQ(m.style, ui::vbOKOnly | ui::vbCritical);
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(form->ActionCancelled, c.cancelFirst);
        EXPECT_FALSE(form->CannotDownload);
        if (c.errorDetailsStart.empty()) {
            EXPECT_TRUE(errorBoxes.empty());
        } else {
            ASSERT_EQ(errorBoxes.size(), 1u);
            EXPECT_EQ(errorBoxes[0].headline, "Send support ticket failed.");
            // Only the start of the details is compared; the text after it is not fixed by this
            // test.
            EXPECT_EQ(errorBoxes[0].details.substr(0, c.errorDetailsStart.size()), c.errorDetailsStart);
        }
    }
    EXPECT_TRUE(fs::exists(Mailbox(1)));
    EXPECT_FALSE(fs::exists(Mailbox(2))) << "only the first case sent";
}

// At 499 ms nothing has happened; one more millisecond starts the send, which completes within
// that advance, hides the window and leaves the bar at 1000.
TEST_F(ProcessingTest, ActionStartsHalfASecondAfterLoadAndTheBarFollowsProgress) {
    StartSink();
    frmProcessing form;
    form.Action = "SENDMAIL";
    form.show();
    clock.Advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(fs::exists(Mailbox(1)));
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(fs::exists(Mailbox(1)));
    EXPECT_EQ(form.ProgressBar1->value(), 1000);
    EXPECT_EQ(form.windowTitle().toStdString(), "Processing...");
}

TEST_F(ProcessingTest, UnknownActionWordHidesWithoutAMessage) {
    // Action words are matched exactly: the empty word and the lower-case or unknown words hide
    // the window with neither flag set.
    for (const char* word : {"", "sendmail", "UPDATE"}) {
        const auto form = Run(word);
        EXPECT_TRUE(ui->messages.empty()) << word;
        EXPECT_TRUE(errorBoxes.empty());
        EXPECT_FALSE(form->ActionCancelled);
        EXPECT_FALSE(form->CannotDownload);
    }
}

// The BIOS and package actions against the scripted engine: each search or download is answered
// with the next line of a file. The engine and a recording installer sit in a program folder of
// the test's own, beside links to the identification tools.
struct TransferTest : ProcessingTest {
    // A folder of the test's own that NVX_BIN_DIR is pointed at, holding the fake engine, the
    // recording installer and links to the real tools.
    nvx::test::TempDir bin;
    fs::path engineLog = dir / "engine.log";
    fs::path installerRecord = dir / "installer-args";
    // Optional so each variable is set in the constructor body, once the files it names exist.
    std::optional<nvx::test::ScopedEnv> binDir, answers, log;

    TransferTest() {
        // Read before binDir overrides NVX_BIN_DIR, so the links point at the real tools.
        const fs::path tools = std::getenv("NVX_BIN_DIR");
        for (const char* tool : {"pcident", "vidavari"}) fs::create_symlink(tools / tool, bin / tool);
        fs::copy_file(NVX_FAKE_SYNAPSE, bin / "Synapse");
        // owner_all makes the copied engine executable.
        fs::permissions(bin / "Synapse", fs::perms::owner_all);
        // The recording installer writes each of its arguments on its own line into
        // installerRecord.
        nvx::test::WriteFile(bin / "nvx-install-package",
                             "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + installerRecord.string() + "'\n");
        fs::permissions(bin / "nvx-install-package", fs::perms::owner_all);
        binDir.emplace("NVX_BIN_DIR", bin.path().string());
        answers.emplace("FAKE_SYNAPSE_ANSWERS", (dir / "answers").string());
        log.emplace("FAKE_SYNAPSE_LOG", engineLog.string());
    }
    // Each answer becomes one newline-terminated line; the engine answers each search or download
    // with the next line.
    void Answers(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        nvx::test::WriteFile(dir / "answers", text);
    }
};

TEST_F(TransferTest, ClosingMessagesAndWebVersionsByOutcome) {
    const std::string installer = (bin / "nvx-install-package").string();
    struct Case {
        const char* action;
        std::vector<std::string> answers;
        std::string message;   // prompt|title|style, or empty
        std::string errorBox;  // headline|details, or empty
        bool cannotDownload, cancelled;
        const char* webVersion;  // as the BIOS or package state reads it afterwards
    };
    // Styles are compared as numbers, so the expected text carries them as decimal strings.
    const std::string info = std::to_string(ui::vbOKOnly | ui::vbInformation);
    const std::string critical = std::to_string(ui::vbOKOnly | ui::vbCritical);
    // Answers read "finished <code> <text>": 0 succeeds, 2 means nothing for this machine, -1
    // fails with the text as details and -2 is an abort taken as the user's cancel; "%20" in the
    // text reads as a space.
    const Case cases[] = {
        {"BIOSINFO", {"finished 0 QX.M1.14>2048"}, "", "", false, false, "QX.M1.14"},
        {"DWLDBIOS", {"finished 0 QX.M1.15>2048", "finished 0 "}, "", "", false, false, "QX.M1.15"},
        {"NVXINFO", {"finished 0 3.1>2048"}, "", "", false, false, "3.1"},
        // Nothing for this machine: a message only for the downloads.
        {"BIOSINFO", {"finished 2 "}, "", "", true, false, "Not available"},
        {"NVXINFO", {"finished 2 "}, "", "", true, false, "Not available"},
        {"DWLDBIOS",
         {"finished 2 "},
         "No new BIOS image available.|Not available|" + info,
         "",
         true,
         false,
         "Not available"},
        {"DWLDNVX", {"finished 2 "}, "Not available|Not available|" + info, "", true, false, "Not available"},
        // Failures: the action's headline with the engine's text.
        {"BIOSINFO", {"finished -1 broken"}, "", "BIOS check failed.|broken", true, false, "Not available"},
        {"DWLDBIOS",
         {"finished 0 V>2048", "finished -1 disk%20full"},
         "",
         "BIOS download failed.|disk full",
         true,
         false,
         "V"},
        {"NVXINFO",
         {"finished -1 broken"},
         "",
         "Norvex Update check failed.|broken",
         true,
         false,
         "Not available"},
        {"DWLDNVX",
         {"finished -1 broken"},
         "",
         "Norvex Update download failed.|broken",
         true,
         false,
         "Not available"},
        // The engine aborted: the user's cancel.
        {"DWLDBIOS",
         {"finished -2 Aborted"},
         "Process Interrupted!|Canceled|" + critical,
         "",
         false,
         true,
         "Not available"},
    };
    for (const auto& c : cases) {
        // The trace names the action and first answer because several actions appear more than
        // once.
        SCOPED_TRACE(std::string(c.action) + " " + c.answers[0]);
        Answers(c.answers);
        ui->messages.clear();
        errorBoxes.clear();
        const auto form = Run(c.action);
        std::string message;
        for (const auto& m : ui->messages)
            message += m.prompt + "|" + m.title + "|" + std::to_string(m.style);
        EXPECT_EQ(message, c.message);
        std::string errorBox;
        for (const auto& box : errorBoxes) errorBox += box.headline + "|" + box.details;
        EXPECT_EQ(errorBox, c.errorBox);
        EXPECT_EQ(form->CannotDownload, c.cannotDownload);
        EXPECT_EQ(form->ActionCancelled, c.cancelled);
        // Actions whose word contains "NVX" are checked against the package state, the others
        // against the BIOS state.
        const bool package = std::string(c.action).find("NVX") != std::string::npos;
        EXPECT_EQ(WebVersions(package ? usecases::UpdateKind::Package : usecases::UpdateKind::BIOS)["web"],
                  c.webVersion);
    }
    // No case ran the installer, not even a successful BIOS download or a failed package download.
    EXPECT_FALSE(fs::exists(installerRecord)) << "no installer ran";
}

// The installer runs within the job, behind the progress window, and changes the Vault as an
// update does: the main window then shows what the Vault holds now.
TEST_F(TransferTest, DownloadedPackageUpdateRunsTheInstallerAndTheMainWindowFollows) {
    // The ticket is open and checked before the update, so its removal can be seen afterwards.
    QPointer<frmMain> main = new frmMain;
    main->show();
    main->ShowST();
    ASSERT_TRUE(main->mnuST[1]->isChecked());
    // This installer records its arguments, deletes the ticket and writes a new readme into the
    // Vault, as an update would.
    nvx::test::WriteFile(bin / "nvx-install-package",
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + installerRecord.string() + "'\nrm '" +
                             (vault.path() / "qmsuppt.txt").string() + "'\nprintf 'new readme' > '" +
                             (vault.path() / "readme.txt").string() + "'\n");
    // The engine names its installer and the staging folder it made in the temporary folder.
    std::string staged = nvx::sys::TempPath() + "nvx-package.XXXXXX";
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer; a null result means no
    // folder was made.
    ASSERT_TRUE(mkdtemp(staged.data()));
    const std::string command = (bin / "nvx-install-package").string() + " " + staged;
    std::string encoded = command;  // the engine's texts carry spaces as %20
    // The search restarts at the replaced position, which now holds '%', so it cannot loop; "a b"
    // becomes "a%20b".
    for (auto at = encoded.find(' '); at != std::string::npos; at = encoded.find(' ', at))
        encoded.replace(at, 1, "%20");
    // The first answer is the search, finding version 3.2; the second is the download, naming the
    // installer command.
    Answers({"finished 0 3.2>4096", "finished 0 " + encoded});
    std::unique_ptr<frmProcessing> form = std::make_unique<frmProcessing>();
    form->Action = "DWLDNVX";
    forms::ShowModal(*form);
    EXPECT_EQ(shown, (std::vector<std::string>{"frmProcessing"}));
    // The command is split at its first space, so the installer got the staging folder as its one
    // argument.
    EXPECT_EQ(nvx::test::ReadFile(installerRecord), staged + "\n");
    fs::remove(staged);
    EXPECT_FALSE(form->CannotDownload);
    EXPECT_TRUE(ui->messages.empty());
    // The label is left at the installer's step text.
    EXPECT_EQ(form->Label1->text().toStdString(), "Processing files...") << "the installer's step was shown";

    // After the job the main window follows the Vault: no ticket, so its menu item and the send
    // button are off and no view is open.
    EXPECT_FALSE(main->mnuST[1]->isChecked());
    EXPECT_FALSE(main->mnuST[1]->isEnabled()) << "no ticket any more";
    EXPECT_FALSE(main->tbrMenu->Buttons(tbrMenuButton::kSendMail)->isEnabled());
    EXPECT_EQ(main->View(), nullptr);
    main->mnuHelp_Click(mnuHelpItem::kReadme);
    ASSERT_NE(main->Readme(), nullptr);
    EXPECT_EQ(main->Readme()->txtOut->toPlainText().toStdString(), "new readme");
    delete main;
}

// Only the first space splits: the rest is kept whole, a trailing space leaves empty arguments and
// a leading one an empty program.
TEST(CommandLineSplit, AtTheFirstSpace) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/opt/nvx/nvx-install-package /tmp/pkg.zip --vault", "/opt/nvx/nvx-install-package",
         "/tmp/pkg.zip --vault"},
        {"/opt/nvx/nvx-install-package", "/opt/nvx/nvx-install-package", ""},
        {"", "", ""},
        {"prog ", "prog", ""},
        {" lead", "", "lead"},
    };
    for (const auto& [line, program, arguments] : cases)
        EXPECT_EQ(SplitCommandLine(line), std::make_pair(std::string(program), std::string(arguments)))
            << line;
}

}  // namespace
}  // namespace nvxwin
