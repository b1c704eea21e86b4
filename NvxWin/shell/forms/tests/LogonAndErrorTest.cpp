// The dial-up logon prompt as the connection manager asks it, and the error window's details.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "MailWorld.h"
#include "nvx/ras/FakeRasBackend.h"
#include "nvx/ras/RasBackend.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmLogon.h"

namespace nvxwin {
namespace {

using testing::MailWorld;
namespace fs = std::filesystem;

// The fake RAS backend offers one phonebook entry, "Office ISP", with the stored user "alice". It
// answers every dial with a connected status.
struct LogonAndErrorTest : MailWorld {
    std::shared_ptr<nvx::ras::FakeRasBackend> ras = std::make_shared<nvx::ras::FakeRasBackend>();
    LogonAndErrorTest() {
        nvx::ras::SetRasBackend(ras);
        // With a sleeper that returns at once, waits in the connection code cost no real time.
        nvx::sys::SetSleeper([](nvx::sys::Milliseconds) {});
        ras->entries = {{"Office ISP", "alice", ""}};
        ras->statuses = {{0, nvx::ras::RASCS_Connected, ""}};
    }
    // Removing the fake here keeps later tests from dialling through it.
    ~LogonAndErrorTest() override { nvx::ras::SetRasBackend(nullptr); }
};

TEST_F(LogonAndErrorTest, LogonPromptShowsTheEntryAndAnswersWithTheUsersCredentials) {
    struct Case {
        bool ok;
        std::int32_t result;
        size_t dials;
    };
    // Two cases share one fixture. OK yields kReady after exactly one dial. Cancel yields
    // kCancelled without dialling.
    for (const Case c : {Case{true, Connection::kReady, 1}, Case{false, Connection::kCancelled, 0}}) {
        // The fake records dials and active connections across the loop, so both are emptied
        // before each case.
        ras->dials.clear();
        ras->active.clear();  // no connection left up by the case before
        modal["frmLogon"] = [&](QDialog& dialog) {
            auto& logon = static_cast<frmLogon&>(dialog);
            EXPECT_EQ(logon.windowTitle().toStdString(), "Dial-Up Connection");
            EXPECT_EQ(logon.txtDialTo->text().toStdString(), "Office ISP");
            EXPECT_TRUE(logon.txtDialTo->isReadOnly());
            EXPECT_EQ(logon.txtUser->text().toStdString(), "alice");
            EXPECT_EQ(logon.txtSenha->echoMode(), QLineEdit::Password);
            logon.txtUser->setText("alice2");
            logon.txtSenha->setText("s3cret");
            (c.ok ? logon.cmdOk : logon.cmdCancel)->click();
        };
        Connection connection;
        std::string address;
        // GetConnection shows the logon prompt through the modal hook, and the handler above
        // answers it.
        EXPECT_EQ(connection.GetConnection("1", "Office ISP", address), c.result);
        ASSERT_EQ(ras->dials.size(), c.dials);
        if (c.ok) {
            // The dial carries the credentials typed into the prompt, not the stored "alice".
            EXPECT_EQ(ras->dials[0].userName, "alice2");
            EXPECT_EQ(ras->dials[0].password, "s3cret");
        }
    }
    // The prompt opens once per case, in both the OK and the Cancel case.
    EXPECT_EQ(shown, (std::vector<std::string>{"frmLogon", "frmLogon"}));
}

// Details expands the window to FullHeight and then disables itself. OK hides the window but
// leaves it at full height.
TEST_F(LogonAndErrorTest, ErrorWindowOpensShortAndDetailsShowTheText) {
    frmConnectionError form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Connection Error");
    EXPECT_EQ(form.FullHeight, forms::Px(2244));
    EXPECT_EQ(form.height(), forms::Px(1485));
    EXPECT_EQ(form.CancelButton->text().toStdString(), "Details...");
    form.txtDetails->setPlainText("SMTP : Send Error - reset");
    form.show();
    // While the window is short, the details box sits entirely below the visible area.
    EXPECT_GE(form.txtDetails->geometry().top(), form.height())
        << "the details box lies below the short window";
    form.CancelButton->click();
    EXPECT_EQ(form.height(), form.FullHeight);
    EXPECT_FALSE(form.CancelButton->isEnabled());
    // After expanding, the full window covers the details box down to its bottom edge.
    EXPECT_GE(form.height(), form.txtDetails->geometry().bottom());
    form.OKButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.height(), form.FullHeight);
}

}  // namespace
}  // namespace nvxwin
