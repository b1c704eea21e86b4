// The connection options: the full-edit rule, the proxy and port split, the port's key filter,
// the dial-up entries with a case-blind match, and the connection type chosen by default.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "EntryWays.h"
#include "nvx/ras/FakeRasBackend.h"
#include "nvx/ras/RasBackend.h"
#include "nvx/registry/WinReg.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/testing/ShellWorld.h"
#include "nvxwin/testing/UnwritableVault.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

// The fixture installs a fake dial-up backend for its whole life and removes it again in the
// destructor, so a later test never sees these two entries.
struct OptionsTest : testing::ShellWorld {
    std::shared_ptr<nvx::ras::FakeRasBackend> ras = std::make_shared<nvx::ras::FakeRasBackend>();
    OptionsTest() {
        DemoVault();
        // These two entries are what the phonebook list offers: the default-type test below counts
        // 2, and the dial-up test finds "Travel" from the stored "travel".
        ras->entries = {{"Office ISP", "", ""}, {"Travel", "", ""}};
        nvx::ras::SetRasBackend(ras);
    }
    ~OptionsTest() override { nvx::ras::SetRasBackend(nullptr); }

    // HTTP_PROXY holds host and port joined, as the form must split them. With an empty fullEdit
    // the FULL_EDIT key is left out entirely, so the "" case tests a missing key rather than an
    // empty value.
    void Network(const std::string& fullEdit, const std::string& proxy) {
        std::string ini =
            "[GENERAL]\r\nSMTP_SERVER=mail.example.org\r\nCUSTOMER_MAIL=me@example.org\r\n"
            "QM_MAIL=help@example.org\r\nHTTP_PROXY=" +
            proxy + "\r\nMASTER_CATALOG_URL=http://updates.example.org/c.json\r\n";
        if (!fullEdit.empty())
            ini += "FULL_EDIT=" + fullEdit + "\r\n";
        vault.write("NETWORK.INI", ini);
    }
    // Type "1" opens the form on dial-up and "0" on the LAN, as the tests below check. Each write
    // must report 0 or the case would run on stale settings.
    void Connection(const std::string& type, const std::string& phonebook) {
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", type), 0);
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", phonebook), 0);
    }
    // Editable and Grey each need both conditions, so a field that is enabled but painted with the
    // Button colour counts as neither and fails either expectation.
    static bool Editable(const QLineEdit* field) {
        return field->isEnabled() &&
               field->palette().color(QPalette::Disabled, QPalette::Base) == QPalette().color(QPalette::Base);
    }
    static bool Grey(const QLineEdit* field) {
        return !field->isEnabled() && field->palette().color(QPalette::Disabled, QPalette::Base) ==
                                          QPalette().color(QPalette::Button);
    }
};

TEST_F(OptionsTest, FullEditDecidesWhetherRelayProxyAndPortCanBeChanged) {
    struct Case {
        const char* fullEdit;
        bool editable;
    };
    // Only "Y" and "yes" allow editing. "No", the missing key and "1" all lock the three fields,
    // so the rule is not simply "anything but N".
    const Case cases[] = {{"Y", true}, {"yes", true}, {"N", false}, {"No", false}, {"", false}, {"1", false}};
    for (const auto& c : cases) {
        // The flag outlives a window, as the end of this test shows. Without this reset one "Y"
        // case would leave every later case editable.
        frmOptions::ResetFullEditFlag();
        Network(c.fullEdit, "proxy.example.org:8080");
        Connection("0", "");
        frmOptions form;
        // Only SMTP, proxy and port follow the flag; sender and catalog stay enabled whatever it
        // says.
        for (QLineEdit* f : {form.txtSMTP, form.txtProxy, form.txtPort})
            EXPECT_EQ(c.editable ? Editable(f) : Grey(f), true)
                << c.fullEdit << " " << f->objectName().toStdString();
        EXPECT_TRUE(form.txtFrom->isEnabled());
        EXPECT_TRUE(form.txtCatalog->isEnabled());
    }
    // Once a load has found Y, a later opening allows full editing too.
    Network("Y", "");
    { frmOptions first; }
    Network("N", "");
    // This opening reads "N" yet is still editable, because the block above destroyed a form that
    // had loaded "Y" and set the flag.
    frmOptions later;
    EXPECT_TRUE(Editable(later.txtSMTP));
}

TEST_F(OptionsTest, DialUpMakesProxyAndPortReadOnlyUntilLanIsChosen) {
    Network("Y", "proxy.example.org:8080");
    // The phonebook is stored in lower case on purpose, against the "Travel" entry.
    Connection("1", "travel");
    frmOptions form;
    EXPECT_TRUE(form.optDialUp->isChecked());
    EXPECT_TRUE(form.cboPhonebooks->isEnabled());
    // The full-edit rule comes last on opening: editable whatever the connection type.
    EXPECT_TRUE(Editable(form.txtProxy));
    EXPECT_TRUE(Editable(form.txtPort));
    EXPECT_EQ(form.cboPhonebooks->currentText().toStdString(), "Travel") << "matched without regard to case";

    // After opening, the connection type governs proxy and port. LAN turns off the phonebook list;
    // dial-up greys proxy and port but leaves SMTP editable.
    form.optLan->click();
    EXPECT_FALSE(form.cboPhonebooks->isEnabled());
    EXPECT_TRUE(Editable(form.txtProxy));
    form.optDialUp->click();
    EXPECT_TRUE(Grey(form.txtProxy));
    EXPECT_TRUE(Grey(form.txtPort));
    EXPECT_TRUE(Editable(form.txtSMTP));
}

TEST_F(OptionsTest, ProxyIsShownSplitAndSavedJoined) {
    Network("Y", "proxy.example.org:8080");
    Connection("0", "");
    {
        frmOptions form;
        // "proxy.example.org:8080" is cut at the colon into "proxy.example.org" and "8080".
        EXPECT_EQ(form.txtProxy->text().toStdString(), "proxy.example.org");
        EXPECT_EQ(form.txtPort->text().toStdString(), "8080");
        EXPECT_EQ(form.txtSMTP->text().toStdString(), "mail.example.org");
        EXPECT_TRUE(form.optLan->isChecked());
        // On the LAN with an empty stored phonebook the list has no selection.
        EXPECT_EQ(form.cboPhonebooks->currentIndex(), -1);
        // With the port cleared the proxy is saved with no colon at all, as the check after this
        // block shows.
        form.txtPort->clear();
        form.txtProxy->setText("cache.example.org");
        form.txtTo->setText("desk@example.org");
        form.cmdOk_Click();
    }
    const std::string ini = vault.read("NETWORK.INI");
    EXPECT_NE(ini.find("HTTP_PROXY=cache.example.org\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("QM_MAIL=desk@example.org\r\n"), std::string::npos);
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Type", "?"), "0");
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", "?"), "");

    {
        frmOptions again;
        again.txtPort->setText("3128");
        again.cmdOk_Click();
    }
    EXPECT_NE(vault.read("NETWORK.INI").find("HTTP_PROXY=cache.example.org:3128\r\n"), std::string::npos);
    {
        // The proxy is used only on the LAN: a proxy changed for dial-up is refused with the
        // rule's reason, nothing is saved, and the window keeps what was typed.
        frmOptions dialUp;
        // Showing the form and clicking the real button runs the refusal path, so visibility can
        // be checked afterwards.
        dialUp.show();
        dialUp.optDialUp->click();
        // Index 0 is "Office ISP", the entry the later accepted dial-up save stores.
        dialUp.cboPhonebooks->setCurrentIndex(0);
        dialUp.txtPort->setText("8118");
        dialUp.cmdOk->click();
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_NE(ui->messages[0].prompt.find("only on the LAN"), std::string::npos)
            << ui->messages[0].prompt;
        EXPECT_TRUE(dialUp.isVisible());
        // Type still "0" proves the refused OK saved nothing.
        EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Type", "?"), "0");
    }
    // Choosing dial-up without touching the proxy is accepted: the proxy stays
    // "cache.example.org:3128" while Type and Phonebook change.
    frmOptions dialUp;
    dialUp.optDialUp->click();
    dialUp.cboPhonebooks->setCurrentIndex(0);
    dialUp.cmdOk_Click();
    EXPECT_EQ(dialUp.result(), QDialog::Accepted);
    EXPECT_NE(vault.read("NETWORK.INI").find("HTTP_PROXY=cache.example.org:3128\r\n"), std::string::npos);
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Type", "?"), "1");
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", "?"), "Office ISP");

    // Cancel saves nothing.
    const std::string saved = vault.read("NETWORK.INI");
    frmOptions cancelled;
    cancelled.txtProxy->setText("elsewhere");
    // `saved` was read before this form opened, so any write on Cancel would show up as a
    // difference.
    cancelled.cmdCancel_Click();
    EXPECT_EQ(vault.read("NETWORK.INI"), saved);
}

TEST_F(OptionsTest, OkOnAFullVaultSaysWhyAndKeepsTheWindowOpen) {
    Network("Y", "proxy.example.org:8080");
    const std::string before = vault.read("NETWORK.INI");
    frmOptions form;
    form.show();
    {
        // The vault is full only within this scope. Once it ends, the same still-open form saves
        // on its next OK, which shows the refused OK lost nothing typed.
        testing::UnwritableVault full(vault.path(), testing::UnwritableVault::Full);
        form.txtTo->setText("desk@example.org");
        form.cmdOk->click();
        ASSERT_EQ(ui->messages.size(), 1u) << full.How();
        EXPECT_EQ(ui->messages[0].title, "Error");
        EXPECT_EQ(ui->messages[0].style, ui::vbCritical);
        EXPECT_FALSE(ui->messages[0].prompt.empty()) << "the reason";
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.txtTo->text().toStdString(), "desk@example.org");
    }
    EXPECT_EQ(vault.read("NETWORK.INI"), before);
    form.cmdOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_NE(vault.read("NETWORK.INI").find("QM_MAIL=desk@example.org\r\n"), std::string::npos);
}

TEST_F(OptionsTest, PortTakesAtMostFourDigitsAndNothingElse) {
    Network("Y", "");
    frmOptions form;
    // The clipboard holds digits, and the paste below still changes nothing, so pasting is refused
    // even when the text would pass the key filter.
    ui->clipboard = "99";
    // The digits typed are 8, 0, 8, 0, 9. Letters and signs are dropped, and the 9 is refused as a
    // fifth digit, leaving "8080".
    QTest::keyClicks(form.txtPort, "8a0:8-0x9");
    EXPECT_EQ(form.txtPort->text().toStdString(), "8080");
    // Backspace must still get through the filter, leaving "808".
    QTest::keyClick(form.txtPort, Qt::Key_Backspace);
    EXPECT_EQ(form.txtPort->text().toStdString(), "808");
    QTest::keyClick(form.txtPort, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.txtPort->text().toStdString(), "808");
}

// The port takes typed digits and nothing else, whichever way the text comes; the other fields
// take Latin-1 text every way and refuse what the Vault cannot store.
TEST_F(OptionsTest, EveryWayIntoAFieldGoesThroughItsFilter) {
    Network("Y", "");
    frmOptions form;
    form.show();
    // Each way is a name and a function that puts text into a field. For "1a", only "keys" keeps
    // the accepted digit; every other way drops the whole text. The port has no context menu, so
    // for that way only the policy is checked.
    for (const auto& [way, enter] : testing::EntryWays()) {
        SCOPED_TRACE(way);
        if (std::string(way) == "context menu") {
            EXPECT_EQ(form.txtPort->contextMenuPolicy(), Qt::NoContextMenu);
        } else {
            form.txtPort->clear();
            enter(*this, form.txtPort, "1a");
            EXPECT_EQ(form.txtPort->text().toStdString(), std::string(way) == "keys" ? "1" : "");
        }
        form.txtTo->clear();
        // U+65E5 lies outside Latin-1 and is refused, while "é" is Latin-1 and is kept.
        enter(*this, form.txtTo, QString::fromUtf8("\u65e5"));
        EXPECT_TRUE(form.txtTo->text().isEmpty());
        enter(*this, form.txtTo, QString::fromUtf8("jos\u00e9@example.org"));
        EXPECT_EQ(form.txtTo->text(), QString::fromUtf8("jos\u00e9@example.org"));
    }
}

TEST_F(OptionsTest, WithoutAStoredTypeNotebooksDialAndOthersUseTheLan) {
    Network("N", "");
    {
        // With Network("N") and no stored Type, the default depends on the machine: the test
        // world's notebook opens on dial-up with both entries listed.
        frmOptions form;  // the notebook of the test world
        EXPECT_TRUE(form.optDialUp->isChecked());
        EXPECT_TRUE(form.cboPhonebooks->isEnabled());
        EXPECT_EQ(form.cboPhonebooks->count(), 2);
    }
    // A foreign machine with dial-up unavailable opens on the LAN with an empty list, and its OK
    // stores an empty phonebook.
    Machine(nvx::smbios::testing::ForeignMachine());
    ras->available = false;
    frmOptions form;
    EXPECT_TRUE(form.optLan->isChecked());
    EXPECT_EQ(form.cboPhonebooks->count(), 0);
    form.cmdOk_Click();
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", "?"), "");
}

// `sudo nvx options set ...` while the window is open: the window's OK does not undo it. It says
// so, saves nothing, keeps what the user typed on No, and on Yes shows the options as saved now.
TEST_F(OptionsTest, AStaleOkUndoesNoOtherWritersChange) {
    Network("Y", "proxy.example.org:8080");
    Connection("0", "");
    frmOptions form;
    form.show();
    usecases::LocalBackend other;
    // A second backend saves with the version it has just read. That moves the vault past the
    // version the open form read.
    other.SaveOptions({{"recipient", "new-desk@example.org"}}, other.Options().version);

    form.txtFrom->setText("someone@example.org");
    // The queued answer replies to the next message box. On No, the other writer's QM_MAIL and the
    // old CUSTOMER_MAIL both stay as they were.
    ui->messageAnswers = {ui::vbNo};
    form.cmdOk->click();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(ui->messages[0].prompt.find("changed since they were read; nothing was saved"),
              std::string::npos);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.txtFrom->text().toStdString(), "someone@example.org");
    EXPECT_NE(vault.read("NETWORK.INI").find("QM_MAIL=new-desk@example.org\r\n"), std::string::npos);
    EXPECT_NE(vault.read("NETWORK.INI").find("CUSTOMER_MAIL=me@example.org\r\n"), std::string::npos);

    // Yes reloads the form from the vault and overwrites the typed sender, so it is typed again
    // before the final OK saves over the new version.
    ui->messageAnswers = {ui::vbYes};
    form.cmdOk->click();
    EXPECT_EQ(form.txtTo->text().toStdString(), "new-desk@example.org") << "reloaded";
    form.txtFrom->setText("someone@example.org");
    form.cmdOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const std::string ini = vault.read("NETWORK.INI");
    EXPECT_NE(ini.find("QM_MAIL=new-desk@example.org\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("CUSTOMER_MAIL=someone@example.org\r\n"), std::string::npos) << ini;
}

}  // namespace
}  // namespace nvxwin
