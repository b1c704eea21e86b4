// The progress window: the closing message of each outcome, Cancel before the start, an unknown
// action word, and the package-update window (command-line split, installer run, reload).
#include <sys/stat.h>
#include <QProgressBar>

#include "MailWorld.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmNvxUpdate.h"
#include "nvxwin/forms/frmProcessing.h"

namespace nvxwin {
namespace {

using testing::MailWorld;
namespace fs = std::filesystem;

struct ProcessingTest : MailWorld {
    // Shows a progress window for `action` as a dialog does, and gives it back after it hid.
    std::unique_ptr<frmProcessing> Run(const std::string& action, bool cancelFirst = false) {
        auto form = std::make_unique<frmProcessing>();
        form->Action = action;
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
        VaultInfo().VaultNetwork()->LoadValues(false);
        ui->messages.clear();
        errorBoxes.clear();
        const auto form = Run("SENDMAIL", c.cancelFirst);
        std::vector<std::string> messages;
        for (const auto& m : ui->messages) {
            messages.push_back(m.prompt + "|" + m.title);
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
            EXPECT_EQ(errorBoxes[0].details.substr(0, c.errorDetailsStart.size()), c.errorDetailsStart);
        }
    }
    EXPECT_TRUE(fs::exists(Mailbox(1)));
    EXPECT_FALSE(fs::exists(Mailbox(2))) << "only the first case sent";
}

TEST_F(ProcessingTest, ActionStartsHalfASecondAfterLoadAndTheBarFollowsProgress) {
    StartSink();
    VaultInfo();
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
    for (const char* word : {"", "sendmail", "UPDATE"}) {
        const auto form = Run(word);
        EXPECT_TRUE(ui->messages.empty()) << word;
        EXPECT_TRUE(errorBoxes.empty());
        EXPECT_FALSE(form->ActionCancelled);
        EXPECT_FALSE(form->CannotDownload);
    }
}

TEST_F(ProcessingTest, FailedTransfersShowTheirHeadlineAndCopyTheWebVersions) {
    VaultInfo().VaultBIOS()->WebVersion("old");
    VaultInfo().VaultNvx()->WebVersion("old");
    nvx::wsp::SetBoundLibrary(nullptr);  // no network path: every transfer fails before the engine
    const std::pair<const char*, const char*> cases[] = {
        {"BIOSINFO", "BIOS check failed."},
        {"DWLDBIOS", "BIOS download failed."},
        {"NVXINFO", "Norvex Update check failed."},
        {"DWLDNVX", "Norvex Update download failed."},
    };
    for (const auto& [action, headline] : cases) {
        errorBoxes.clear();
        const auto form = Run(action);
        ASSERT_EQ(errorBoxes.size(), 1u) << action;
        EXPECT_EQ(errorBoxes[0].headline, headline);
        EXPECT_TRUE(form->CannotDownload);
        EXPECT_FALSE(form->ActionCancelled);
        EXPECT_TRUE(ui->messages.empty());
    }
    // The failed calls left no version: what was there before is replaced by nothing found.
    EXPECT_EQ(VaultInfo().VaultBIOS()->WebVersion(), "Not available");
    EXPECT_EQ(VaultInfo().VaultNvx()->WebVersion(), "Not available");
}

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

TEST_F(ProcessingTest, PackageUpdateWindowRunsTheInstallerThenReloadsEverything) {
    LoadReadmeFile();
    QPointer<frmMain> main = new frmMain;
    main->show();
    main->ShowST();
    ASSERT_TRUE(main->mnuST[1]->isChecked());

    // The installer records its arguments and changes the Vault as an update does.
    const fs::path installer = dir / "installer";
    const fs::path record = dir / "installer-args";
    nvx::test::WriteFile(installer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\nrm '" +
                                        (vault.path() / "qmsuppt.txt").string() +
                                        "'\nprintf 'new readme' > '" +
                                        (vault.path() / "readme.txt").string() + "'\n");
    ::chmod(installer.c_str(), 0755);

    {
        frmNvxUpdate update(main);
        update.NvxUpdateCommandLine = installer.string() + " --from \"a b\"";
        forms::ShowModal(update);
        EXPECT_FALSE(update.isVisible());
        EXPECT_EQ(update.ProgressBar1->value(), 1000);
    }
    EXPECT_EQ(nvx::test::ReadFile(record), "--from\na b\n");
    ASSERT_TRUE(ReadmeFile());
    EXPECT_EQ(ReadmeFile()->Buffer(), "new readme");
    EXPECT_FALSE(VaultInfo().VaultSupportTicket()->IsPresent());
    EXPECT_FALSE(main->mnuST[1]->isChecked());
    EXPECT_FALSE(main->mnuST[1]->isEnabled()) << "no ticket any more";
    EXPECT_FALSE(main->tbrMenu->Buttons(3)->isEnabled());
    EXPECT_EQ(main->View(), nullptr);
    delete main;
}

TEST_F(ProcessingTest, UpdateAnimationSweepsInHundredTicks) {
    frmNvxUpdate update;
    update.NvxUpdateCommandLine = "/bin/true";
    update.tmrStartAction->Enabled(false);
    clock.Advance(std::chrono::milliseconds(500 * 99));
    EXPECT_EQ(update.ProgressBar1->value(), 990);
    clock.Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(update.ProgressBar1->value(), 0);
}

}  // namespace
}  // namespace nvxwin
