// The dialogs of the BIOS and package commands: the download dialog's action words, proxy split,
// default connection type, refusals and questions; the BIOS update choice, the password window
// and the two version windows.
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>

#include "UpdateWorld.h"
#include "nvxwin/core/modNVXW.h"
#include "nvxwin/vault/VaultNetwork.h"

namespace nvxwin {
namespace {

using testing::UpdateWorld;

// Tests the dialogs that the BIOS and package commands open, each driven through the UpdateWorld
// fixture. Fixture helpers such as Lan, Desktop, DemoVault and ConnectionType store settings
// first. A dialog is then built, its buttons are clicked, and the test checks what the fixture
// recorded: action words in actions, message boxes in ui->messages and opened windows in shown.
// Settings are written before a dialog is constructed, because the dialog reads them when it is
// built, except where Change Settings makes it read them again. kMissing is the exact refusal text
// a dialog shows when settings are incomplete.
constexpr char kMissing[] =
    "Missing some configuration options. Please press Change Settings to complete the fields.";

// Returns true when the dial-up entry is showing. The EXPECT_NE also fails the test if the dial-up
// and proxy groups are both visible or both hidden. isVisibleTo(&d) is used because several
// callers never show the dialog, and isVisible() would then be false for every child.
bool DialUpLayout(const frmBIOSDownLoad& d) {
    const bool dial = d.lblDialTo->isVisibleTo(&d) && d.txtDialTo->isVisibleTo(&d);
    const bool proxy = d.lblProxy->isVisibleTo(&d) && d.txtProxy->isVisibleTo(&d) &&
                       d.lblPort->isVisibleTo(&d) && d.txtPort->isVisibleTo(&d);
    EXPECT_NE(dial, proxy) << "the dial-up entry and the proxy share one place";
    return dial;
}

TEST_F(UpdateWorld, DownloadDialogRunsTheActionOfItsFlagsAndClearsGetInfoOnly) {
    Lan();
    struct Case {
        bool getNvx, getInfoOnly;
        const char* action;
    };
    // Each pair of flags maps to one action word, e.g. getNvx true with getInfoOnly true gives
    // "NVXINFO".
    for (const Case c : {Case{false, false, "DWLDBIOS"}, Case{false, true, "BIOSINFO"},
                         Case{true, false, "DWLDNVX"}, Case{true, true, "NVXINFO"}}) {
        // Cleared on each pass so that actions holds exactly the one word of the current case.
        actions.clear();
        frmBIOSDownLoad d;
        d.bGetNvx = c.getNvx;
        d.GetInfoOnly = c.getInfoOnly;
        d.show();
        d.OKButton->click();
        EXPECT_EQ(actions, std::vector<std::string>{c.action});
        EXPECT_EQ(d.Action, c.action);
        // OK resets GetInfoOnly, so the same dialog does not repeat an info-only run later.
        EXPECT_FALSE(d.GetInfoOnly);
        EXPECT_FALSE(d.isVisible()) << "the dialog hides; its caller unloads it";
    }
    EXPECT_TRUE(ui->messages.empty()) << "no question on a LAN";
}

TEST_F(UpdateWorld, DownloadDialogCarriesTheProgressWindowsResultsBack) {
    Lan();
    // These fixture flags make the progress window report a result; each test dialog should copy
    // only its own flag into its own field.
    progressCannotDownload = true;
    frmBIOSDownLoad cannot;
    cannot.OKButton->click();
    EXPECT_TRUE(cannot.CannotDownload);
    EXPECT_FALSE(cannot.ActionCanceled);

    // The first flag is reset first, otherwise the second dialog would see both results at once.
    progressCannotDownload = false;
    progressCancelled = true;
    frmBIOSDownLoad cancelled;
    cancelled.OKButton->click();
    EXPECT_TRUE(cancelled.ActionCanceled);
    EXPECT_FALSE(cancelled.CannotDownload);
}

TEST_F(UpdateWorld, DownloadDialogLooksAsDesigned) {
    Lan();
    frmBIOSDownLoad d;
    EXPECT_EQ(d.windowTitle().toStdString(), "Connect");
    EXPECT_EQ(d.Frame1->title().toStdString(), "Download Options");
    EXPECT_EQ(d.Label3->text().toStdString(), "Update Server URL:");
    EXPECT_EQ(d.txtURL->text().toStdString(), "http://127.0.0.1:8080/catalog.json");
    EXPECT_EQ(d.txtURL->toolTip().toStdString(), "Update Server Location");
    EXPECT_EQ(d.txtPort->maxLength(), 4);
    EXPECT_EQ(d.cmdChangeSettings->text().toStdString(), "Change Settings...");
    EXPECT_EQ(d.Frame2->title().toStdString(), "Note");
    EXPECT_EQ(d.lblWarning->text().toStdString(),
              "This operation is done without sending any information to Quorvan-Miradex over the Internet.");
    // Checked with isVisibleTo because the dialog is never shown here.
    EXPECT_FALSE(d.Label6->isVisibleTo(&d));
    for (QLineEdit* field : {d.txtURL, d.txtDialTo, d.txtProxy, d.txtPort}) {
        EXPECT_TRUE(field->isReadOnly());
        // Read-only fields are painted with the button colour, so their base colour must equal the
        // button colour.
        EXPECT_EQ(field->palette().color(QPalette::Base), field->palette().color(QPalette::Button));
    }
    EXPECT_TRUE(d.OKButton->isDefault());
}

TEST_F(UpdateWorld, ProxySettingSplitsAtTheFirstColon) {
    Lan();
    struct Case {
        const char *setting, *proxy, *port;
    };
    // Only the first colon splits: "a:b:c" gives proxy "a" and port "b:c". With no colon the whole
    // value is the proxy and the port is empty. A leading colon leaves the proxy empty.
    for (const Case c :
         {Case{"proxy.example:8080", "proxy.example", "8080"}, Case{"proxy.example", "proxy.example", ""},
          Case{"a:b:c", "a", "b:c"}, Case{":3128", "", "3128"}, Case{"", "", ""}}) {
        // The setting is loaded, changed and saved before the dialog is built, since the dialog
        // reads it when it is constructed.
        VaultNetwork network;
        network.LoadValues(false);
        network.ProxyServer(c.setting);
        EXPECT_TRUE(network.SaveValues());
        frmBIOSDownLoad d;
        EXPECT_EQ(d.txtProxy->text().toStdString(), c.proxy) << c.setting;
        EXPECT_EQ(d.txtPort->text().toStdString(), c.port) << c.setting;
    }
}

TEST_F(UpdateWorld, UnsetConnectionTypeDialsOnTheNotebookAndUsesTheLanElsewhere) {
    DemoVault();
    {
        frmBIOSDownLoad notebook;
        EXPECT_TRUE(DialUpLayout(notebook));
    }
    // Getting the fallback "unset" back means no Type value was written by the dialog.
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Type", "unset"), "unset")
        << "the default is not saved";

    Desktop();
    frmBIOSDownLoad desktop;
    EXPECT_FALSE(DialUpLayout(desktop));

    // Type "1" is the dial-up choice here; it overrides the machine-based default.
    ConnectionType("1");
    frmBIOSDownLoad chosen;
    EXPECT_TRUE(DialUpLayout(chosen)) << "a chosen type stands on any machine";
}

TEST_F(UpdateWorld, ChangeSettingsShowsTheOptionsAndThenTheNewSettings) {
    Lan();
    frmBIOSDownLoad d;
    ASSERT_FALSE(DialUpLayout(d));
    // Runs while the options window is open; the dialog must re-read the changed settings after it
    // closes, which switches the layout and fills txtDialTo.
    onOptions = [](frmOptions&) {
        ConnectionType("1");
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", "Office ISP"), 0);
    };
    d.cmdChangeSettings->click();
    EXPECT_EQ(shown, std::vector<std::string>{"frmOptions"});
    EXPECT_TRUE(DialUpLayout(d));
    EXPECT_EQ(d.txtDialTo->text().toStdString(), "Office ISP");
}

TEST_F(UpdateWorld, MissingSettingsKeepTheDialogOpen) {
    struct Case {
        const char* name;
        std::string type, phonebook, url;
        bool refused;
    };
    DemoVault();
    // A request is refused when the server URL is empty, or when the type is dial-up ("1") with no
    // phonebook entry; a LAN ("0") needs no entry.
    for (const Case& c :
         {Case{"no server", "0", "", "", true}, Case{"dial-up without entry", "1", "", "http://u", true},
          Case{"LAN without entry", "0", "", "http://u", false},
          Case{"dial-up with entry", "1", "Office ISP", "http://u", false}}) {
        ui->messages.clear();
        actions.clear();
        ConnectionType(c.type);
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", c.phonebook), 0);
        VaultNetwork network;
        network.LoadValues(false);
        network.MasterCatalogURL(c.url);
        EXPECT_TRUE(network.SaveValues());
        frmBIOSDownLoad d;
        d.show();
        d.OKButton->click();
        // A refusal shows one critical OK-only box, runs no action and leaves the dialog open for
        // another try.
        if (c.refused) {
            ASSERT_EQ(ui->messages.size(), 1u) << c.name;
            EXPECT_EQ(ui->messages[0].prompt, kMissing);
            EXPECT_EQ(ui->messages[0].style, ui::vbOKOnly | ui::vbCritical);
            EXPECT_EQ(ui->messages[0].title, "Error");
            EXPECT_TRUE(actions.empty()) << c.name;
            EXPECT_TRUE(d.isVisible()) << c.name;
        } else {
            EXPECT_TRUE(ui->messages.empty()) << c.name;
            EXPECT_EQ(actions.size(), 1u) << c.name;
        }
    }
}

TEST_F(UpdateWorld, DialUpTimeWarningComesOnlyBeforeThePackageDownload) {
    DemoVault();
    ConnectionType("1");
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", "Office ISP"), 0);
    // The prompt must match exactly, including the CRLF pairs.
    const std::string warning =
        "This operation through dial-up connection may take too long.\r\n\r\nEstimated time:\r\n"
        "28.8 Kbps connection = 45 minutes\r\n33.6 Kbps connection = 35 minutes\r\n"
        "56.6 Kbps connection = 25 minutes\r\n\r\nDo you want to proceed?";
    struct Case {
        bool getNvx, getInfoOnly, asked;
    };
    // Only the package download (getNvx true, getInfoOnly false) asks; the BIOS download and both
    // info lookups go straight on.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, false},
                         Case{true, true, false}}) {
        ui->messages.clear();
        actions.clear();
        // Answers are used in queue order; the first question gets No.
        ui->messageAnswers = {ui::vbNo};
        frmBIOSDownLoad d;
        d.bGetNvx = c.getNvx;
        d.GetInfoOnly = c.getInfoOnly;
        d.show();
        d.OKButton->click();
        if (c.asked) {
            ASSERT_EQ(ui->messages.size(), 1u);
            EXPECT_EQ(ui->messages[0].prompt, warning);
            EXPECT_EQ(ui->messages[0].style, ui::vbYesNo | ui::vbInformation | ui::vbDefaultButton2);
            EXPECT_EQ(ui->messages[0].title, "Norvex Info");
            EXPECT_TRUE(actions.empty()) << "No keeps the dialog open";
            EXPECT_TRUE(d.isVisible());
            EXPECT_FALSE(d.ActionCanceled);
            // After No left ActionCanceled false and the dialog open, a second OK answered Yes
            // runs the package download.
            ui->messageAnswers = {ui::vbYes};
            d.OKButton->click();
            EXPECT_EQ(actions, std::vector<std::string>{"DWLDNVX"});
        } else {
            EXPECT_TRUE(ui->messages.empty());
            EXPECT_EQ(actions.size(), 1u);
        }
    }
}

TEST_F(UpdateWorld, AutoDialQuestionOnlyOnTheOldWindowsFamilyWithALan) {
    Lan();
    const char* internet = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    // Writes a value under the current user's Internet Settings key, creating the key if it is
    // missing.
    auto store = [&](const char* name, std::int32_t value) {
        HKEY key = nullptr;
        ASSERT_EQ(nvx::registry::RegCreateKeyEx(nvx::registry::HKEY_CURRENT_USER, internet, 0, nullptr, 0,
                                                0x3F, nullptr, &key, nullptr),
                  0);
        EXPECT_EQ(SetTypedValue(key, name, 4, value), 0);
        nvx::registry::RegCloseKey(key);
    };
    // This pair is the forced auto-dial state that the question is about; IsAutoDialForced reports
    // it.
    store("EnableAutoDial", 1);
    store("NoNetAutoDial", 0);

    // On the NT family the dialog asks nothing and leaves the forced state alone.
    frmBIOSDownLoad nt;  // this platform: the NT family
    nt.OKButton->click();
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(IsAutoDialForced());

    // A probe returning 1 makes the dialog treat the platform as the old family. The Reset
    // destructor clears the probe even when an ASSERT leaves the test early.
    SetPlatformProbe([] { return std::optional<std::uint32_t>(1); });
    struct Reset {
        ~Reset() { SetPlatformProbe({}); }
    } reset;
    // No keeps auto-dial forced and Yes clears it; the action runs with either answer.
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        ui->messages.clear();
        actions.clear();
        ui->messageAnswers = {answer};
        frmBIOSDownLoad d;
        d.OKButton->click();
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(
            ui->messages[0].prompt,
            "Internet Explorer is set up to always use a modem connection, but Norvex for Windows is set to "
            "use a LAN connection.Do you want to change Internet Explorer to use a LAN connection when "
            "available ?\r\n\r\nIf you click No, you must click Cancel when the modem settings box appears.");
        EXPECT_EQ(ui->messages[0].style, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
        EXPECT_EQ(ui->messages[0].title, "Note");
        EXPECT_EQ(actions.size(), 1u) << "either answer goes on";
        EXPECT_EQ(IsAutoDialForced(), answer == ui::vbNo);
    }

    ConnectionType("1");
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", "Office ISP"), 0);
    // Restores the forced state that the Yes answer cleared, so this last case differs only by its
    // dial-up connection type.
    store("NoNetAutoDial", 0);
    ui->messages.clear();
    frmBIOSDownLoad dialUp;
    dialUp.OKButton->click();
    EXPECT_TRUE(ui->messages.empty()) << "only asked on a LAN";
}

TEST_F(UpdateWorld, CancelReportsActionCanceledWithoutTheProgressWindow) {
    Lan();
    frmBIOSDownLoad d;
    d.show();
    // Cancel sets ActionCanceled and hides the dialog without opening the progress window, so no
    // action is recorded.
    d.CancelButton->click();
    EXPECT_TRUE(d.ActionCanceled);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(actions.empty());

    frmBIOSDownLoad closed;  // the close box and Escape cancel as well
    closed.show();
    // close() takes the close-box path, which must cancel in the same way as the Cancel button.
    closed.close();
    EXPECT_TRUE(closed.ActionCanceled);
    EXPECT_TRUE(actions.empty());
}

TEST_F(UpdateWorld, UpdateBiosChoiceStartsOnDownloadAndForcesClearingOnTheNotebook) {
    DemoVault();
    {
        frmUpdateBIOS notebook;
        EXPECT_EQ(notebook.windowTitle().toStdString(), "Update BIOS");
        EXPECT_EQ(notebook.Frame1->title().toStdString(), "BIOS Image");
        EXPECT_EQ(notebook.optDownload->text().toStdString(), "Download new");
        EXPECT_EQ(notebook.optCurrent->toolTip().toStdString(),
                  "Update BIOS Using Current Image Available in the Utility Partition.");
        // Download is the default choice. On the notebook, clearing is checked and disabled so the
        // user cannot turn it off.
        EXPECT_TRUE(notebook.optDownload->isChecked());
        EXPECT_FALSE(notebook.optCurrent->isChecked());
        EXPECT_TRUE(notebook.chkClear->isChecked());
        EXPECT_FALSE(notebook.chkClear->isEnabled());
        EXPECT_TRUE(notebook.OKButton->isDefault());
        notebook.show();
        notebook.OKButton->click();
        EXPECT_FALSE(notebook.Canceled);
        EXPECT_FALSE(notebook.isVisible());
    }
    // The frame's caption is translated with the rest of the window.
    for (const auto& [language, caption] :
         {std::pair<std::int16_t, const char*>{kGerman, "BIOS-Image"},
          std::pair<std::int16_t, const char*>{kJapanese, "BIOSイメージ"}}) {
        // The language is set before construction because captions are translated when the window
        // is built; it is reset to English afterwards so the later checks see English text.
        SetLanguageIndex(language);
        frmUpdateBIOS translated;
        EXPECT_EQ(translated.Frame1->title().toStdString(), caption);
    }
    SetLanguageIndex(kEnglish);
    Desktop();
    frmUpdateBIOS desktop;
    EXPECT_FALSE(desktop.chkClear->isChecked());
    EXPECT_TRUE(desktop.chkClear->isEnabled());
    EXPECT_EQ(desktop.chkClear->text().toStdString(), "Clear settings");
    desktop.show();
    desktop.CancelButton->click();
    EXPECT_TRUE(desktop.Canceled);
    EXPECT_FALSE(desktop.isVisible());
}

TEST_F(UpdateWorld, PasswordWindowTakesItsCaptionAndMasksWithStars) {
    for (const auto& [caption, title] :
         {std::pair<std::int16_t, const char*>{txt::kTitleUpdateSupportTicket, "Update Support Ticket"},
          std::pair<std::int16_t, const char*>{txt::kTitleUpdateBIOS, "Update BIOS"}}) {
        frmBIOSPwd window;
        // FormCaption is a text id that is resolved to the title when the window loads on show().
        window.FormCaption = caption;
        window.show();  // loads
        EXPECT_EQ(window.windowTitle().toStdString(), title);
        EXPECT_EQ(window.lblBIOSPwd->text().toStdString(), "BIOS Administrator Password:");
        window.txtBIOSPwd->setText("s3cret");
        // Each of the six characters is shown as a star.
        EXPECT_EQ(window.txtBIOSPwd->displayText().toStdString(), "******");
        EXPECT_EQ(window.txtBIOSPwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                        window.txtBIOSPwd),
                  '*');
        window.OKButton->click();
        EXPECT_FALSE(window.Canceled);
        EXPECT_FALSE(window.isVisible());
    }
    frmBIOSPwd cancelled;
    cancelled.show();
    cancelled.CancelButton->click();
    EXPECT_TRUE(cancelled.Canceled);
}

TEST_F(UpdateWorld, BiosInfoShowsTheThreeVersionsAndTheWebSize) {
    DemoVault();
    // NewVersion in the vault's BIOS.INI supplies txtVerVAULT; the installed version comes from
    // DemoVault.
    vault.write("BIOS.INI", "[BIOS]\r\nNewVersion=HA.M1.14\r\n");
    {
        frmBIOSInfo info;
        EXPECT_EQ(info.windowTitle().toStdString(), "BIOS Info");
        EXPECT_EQ(info.Frame2->title().toStdString(), "In Utility Partition");
        EXPECT_EQ(info.txtVerInstalled->text().toStdString(), "HA.M1.12");
        EXPECT_EQ(info.txtVerVAULT->text().toStdString(), "HA.M1.14");
        // Before any web check has been remembered, the web version and size fall back to these
        // words.
        EXPECT_EQ(info.txtVerWEB->text().toStdString(), "Not available");
        EXPECT_EQ(info.txtSize->text().toStdString(), "Unknown");
        EXPECT_EQ(info.Label4->text().toStdString(), "Download Size (KBytes):");
        EXPECT_TRUE(info.txtSize->isReadOnly());
    }
    // What the last check of this run found.
    RememberWebVersions(usecases::UpdateKind::BIOS, {{"web", "HA.M1.15"}, {"web_size", "1024"}});
    frmBIOSInfo info;
    EXPECT_EQ(info.txtVerWEB->text().toStdString(), "HA.M1.15");
    EXPECT_EQ(info.txtSize->text().toStdString(), "1024");
}

TEST_F(UpdateWorld, PackageInfoOnlyInformsWhenAskedTo) {
    DemoVault();
    frmNvxInfo asking;
    asking.show();
    EXPECT_EQ(asking.windowTitle().toStdString(), "Norvex Info");
    EXPECT_EQ(asking.txtVerInstalled->text().toStdString(), "4.2.0");
    EXPECT_EQ(asking.txtVerWEB->text().toStdString(), "Not available");
    EXPECT_EQ(asking.lblQuestion->text().toStdString(), "Do you want to update to the version on the Web?");
    EXPECT_TRUE(asking.lblQuestion->isVisible());
    EXPECT_TRUE(asking.CancelButton->isVisible());

    frmNvxInfo info;
    // Set before show() because the layout is arranged when the window loads.
    info.GetInfoOnly = true;
    info.show();
    EXPECT_FALSE(info.lblQuestion->isVisible());
    EXPECT_FALSE(info.CancelButton->isVisible());
    // OK is centred: with a width of 400 and a button width of 80 it sits at x = 160. It moves up
    // to where the question label was and keeps the same bottom margin, so the window is shorter.
    EXPECT_EQ(info.OKButton->x(), info.width() / 2 - info.OKButton->width() / 2);
    EXPECT_EQ(info.OKButton->y(), asking.lblQuestion->y());
    EXPECT_EQ(info.height() - info.OKButton->y(), asking.height() - asking.OKButton->y());
    EXPECT_LT(info.height(), asking.height());

    // Escape presses Cancel, which does nothing of its own; OK unloads.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape on the asking window presses Cancel, which only hides nothing, so the window stays
    // visible.
    QApplication::sendEvent(&asking, &escape);
    EXPECT_TRUE(asking.isVisible());
    info.OKButton->click();
    EXPECT_FALSE(info.isVisible());
}

}  // namespace
}  // namespace nvxwin
