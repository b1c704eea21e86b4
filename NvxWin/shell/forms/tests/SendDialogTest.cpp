// The send dialog: the dial-up row follows the connection type (and the options dialog), the
// missing-settings refusal, OK handing "SENDMAIL" to the progress window, and Cancel.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "MailWorld.h"
#include "nvx/ras/FakeRasBackend.h"
#include "nvx/ras/RasBackend.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/forms/frmSendST.h"

namespace nvxwin {
namespace {

using testing::MailWorld;
namespace fs = std::filesystem;

// A fake RAS backend with one phonebook entry is made the global one; the destructor clears it so
// later tests do not see it.
struct SendDialogTest : MailWorld {
    std::shared_ptr<nvx::ras::FakeRasBackend> ras = std::make_shared<nvx::ras::FakeRasBackend>();
    SendDialogTest() {
        ras->entries = {{"Office ISP", "", ""}};
        nvx::ras::SetRasBackend(ras);
        Network("mail.example.org");
    }
    ~SendDialogTest() override { nvx::ras::SetRasBackend(nullptr); }

    static constexpr int kFullHeight = 324;  // the design height: the dial-up row shows
    // isHidden reflects an explicit hide, not the parents' visibility, so the check works on a
    // form that was never shown.
    static bool RowShown(const frmSendST& form) {
        return !form.lblDialTo->isHidden() && !form.txtDialTo->isHidden();
    }
    // The options dialog answers with this connection choice and OK.
    void OptionsChoose(bool dialUp) {
        // The key names the dialog, so the cast to frmOptions holds; dial-up also picks the first
        // phonebook entry, the only one the fake has.
        modal["frmOptions"] = [dialUp](QDialog& dialog) {
            auto& options = static_cast<frmOptions&>(dialog);
            (dialUp ? options.optDialUp : options.optLan)->click();
            if (dialUp)
                options.cboPhonebooks->setCurrentIndex(0);
            options.cmdOk->click();
        };
    }
};

TEST_F(SendDialogTest, DialUpRowFollowsTheConnectionType) {
    frmSendST form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Send via e-mail");
    EXPECT_EQ(form.txtSMTP->text().toStdString(), "mail.example.org");
    EXPECT_EQ(form.txtFrom->text().toStdString(), "owner@example.org");
    EXPECT_EQ(form.txtTo->text().toStdString(), "support@example.com");
    EXPECT_TRUE(form.txtSMTP->isReadOnly());
    EXPECT_EQ(form.lblWarning->text().toStdString(),
              "This feature should not be used outside of a monitored troubleshooting session.\n"
              "Unsolicited e-mails will not be read nor trigger any action.");

    // LAN: no dial-up row, and the window, the frame and the button move up by its height.
    const int row = form.txtDialTo->height();
    EXPECT_FALSE(RowShown(form));
    EXPECT_EQ(form.height(), kFullHeight - row);
    const int lanButtonY = form.cmdChangeSettings->y();
    const int lanFrameHeight = form.fraSO->height();
    // geometry().bottom() is y + height - 1, so this holds only when the panel sits flush with the
    // window's bottom edge.
    EXPECT_EQ(form.picBottom->geometry().bottom(), form.height() - 1)
        << "the bottom panel keeps to the bottom";

    // Switching to dial-up: the window returns to 324, the button moves down and the frame grows,
    // each by the row's height.
    OptionsChoose(true);
    form.cmdChangeSettings->click();
    EXPECT_TRUE(RowShown(form));
    EXPECT_EQ(form.txtDialTo->text().toStdString(), "Office ISP");
    EXPECT_EQ(form.height(), kFullHeight);
    EXPECT_EQ(form.cmdChangeSettings->y(), lanButtonY + row);
    EXPECT_EQ(form.fraSO->height(), lanFrameHeight + row);

    // Options closed with the layout already fitting: nothing moves twice.
    modal["frmOptions"] = [](QDialog& dialog) { static_cast<frmOptions&>(dialog).cmdCancel->click(); };
    // Cancelled options leave the dial-up layout as it is, so the height is still 324 and not 324
    // plus another row.
    form.cmdChangeSettings->click();
    EXPECT_EQ(form.height(), kFullHeight);

    // Back to LAN the layout returns exactly to its first measurements.
    OptionsChoose(false);
    form.cmdChangeSettings->click();
    EXPECT_FALSE(RowShown(form));
    EXPECT_EQ(form.height(), kFullHeight - row);
    EXPECT_EQ(form.cmdChangeSettings->y(), lanButtonY);
}

TEST_F(SendDialogTest, UnsetConnectionTypeIsDialUpOnlyOnTheMakersNotebooks) {
    // An empty type shows the row on the fixture's default machine and hides it on the maker's
    // desktop.
    ConnectionSetting("", "");
    {
        frmSendST notebook;
        EXPECT_TRUE(RowShown(notebook));
    }
    // Reading with "?" as the default shows the stored value is still empty: no type was written
    // back.
    EXPECT_EQ(ReadSetting("Norvex for Windows", "Settings\\Connection", "Type", "?"), "") << "not saved";
    Machine(nvx::smbios::testing::DesktopOfTheMaker());
    frmSendST desktop;
    EXPECT_FALSE(RowShown(desktop));
}

TEST_F(SendDialogTest, OkRefusesWhileRequiredSettingsAreMissing) {
    struct Case {
        const char *type, *phonebook, *smtp, *from, *to;
        bool refused;
    };
    // Type "0" is LAN and "1" dial-up; dial-up needs a phonebook entry, and any empty server,
    // sender or recipient refuses.
    const Case cases[] = {
        {"0", "", "mail.example.org", "me@example.org", "help@example.org", false},
        {"1", "Office ISP", "mail.example.org", "me@example.org", "help@example.org", false},
        {"1", "", "mail.example.org", "me@example.org", "help@example.org", true},  // dial-up without entry
        {"0", "", "", "me@example.org", "help@example.org", true},
        {"0", "", "mail.example.org", "", "help@example.org", true},
        {"0", "", "mail.example.org", "me@example.org", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " [" + c.phonebook + "] [" + c.smtp + "] [" + c.from + "] [" +
                     c.to + "]");
        ConnectionSetting(c.type, c.phonebook);
        Network(c.smtp, c.from, c.to);
        ui->messages.clear();
        shown.clear();
        std::string action;
        QWidget* caller = nullptr;
        // The hook records what the send dialog handed over; the references stay valid because it
        // runs inside the click.
        modal["frmProcessing"] = [&](QDialog& dialog) {
            auto& processing = static_cast<frmProcessing&>(dialog);
            action = processing.Action;
            caller = processing.Caller;
        };
        frmSendST form;
        form.show();
        form.cmdOk->click();
        if (c.refused) {
            ASSERT_EQ(ui->messages.size(), 1u);
            EXPECT_EQ(
                ui->messages[0].prompt,
                "Missing some configuration options. Please press Change Settings to complete the fields.");
            EXPECT_EQ(ui->messages[0].title, "Error");
            EXPECT_EQ(ui->messages[0].style, ui::vbOKOnly | ui::vbCritical);
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
        } else {
            EXPECT_TRUE(ui->messages.empty());
            EXPECT_EQ(shown, std::vector<std::string>{"frmProcessing"});
            EXPECT_EQ(action, "SENDMAIL");
            // The progress window's Caller is the send dialog itself.
            EXPECT_EQ(caller, &form);
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(form.result(), QDialog::Accepted);
        }
    }
}

TEST_F(SendDialogTest, CancelClosesWithoutSending) {
    frmSendST form;
    form.show();
    form.cmdCancel->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace nvxwin
