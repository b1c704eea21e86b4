// Sending the ticket from the main window as the user does: View, e-Mail, OK in the send dialog;
// the loopback SMTP server's mailbox holds the ticket, a Cancel during the send interrupts it,
// and a relay that does not answer ends in the error window.
#include <QPointer>
#include <QProgressBar>
#include <QtTest/QTest>

#include "MailWorld.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/forms/frmSendST.h"
#include "nvxwin/net/INVXWSendMail.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {
namespace {

using testing::MailWorld;
namespace fs = std::filesystem;

struct EndToEndTest : MailWorld {
    QPointer<frmMain> main;
    EndToEndTest() {
        main = new frmMain;
        main->show();
        modal["frmSendST"] = [](QDialog& dialog) {
            QTest::mouseClick(static_cast<frmSendST&>(dialog).cmdOk, Qt::LeftButton);
        };
    }
    ~EndToEndTest() override { delete main; }

    void ClickEMail() {
        if (!main->View())
            main->ShowST();  // the viewer enables e-Mail
        QAction* email = main->tbrMenu->Buttons(tbrMenuButton::kSendMail);
        ASSERT_TRUE(email->isEnabled());
        email->trigger();
    }
};

TEST_F(EndToEndTest, TicketArrivesInTheMailbox) {
    StartSink();
    ClickEMail();
    EXPECT_EQ(shown, (std::vector<std::string>{"frmSendST", "frmProcessing"}));
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(errorBoxes.empty());

    const std::string eml = nvx::test::ReadFile(Mailbox(1));
    VaultSystem system;
    system.LoadValues();
    const std::string subject = SupportTicketSubject(system.Identification(), system.SerialNumber());
    ASSERT_EQ(subject.rfind("Nvx SupportTicket PC ID=", 0), 0u);
    EXPECT_NE(eml.find("\r\nSubject: " + subject + "\r\n"), std::string::npos) << eml.substr(0, 600);
    EXPECT_NE(eml.find("From: owner@example.org\r\n"), std::string::npos);
    EXPECT_NE(eml.find("To: support@example.com\r\n"), std::string::npos);
    EXPECT_EQ(eml.substr(eml.find("\r\n\r\n") + 4), vault.read("qmsuppt.txt"))
        << "the body is the ticket, byte for byte";
    const std::string envelope = nvx::test::ReadFile(dir / "mail" / "0001.json");
    EXPECT_NE(envelope.find("\"mail_from\": \"owner@example.org\""), std::string::npos) << envelope;
    EXPECT_NE(envelope.find("\"rcpt_tos\": [\"support@example.com\"]"), std::string::npos) << envelope;
}

TEST_F(EndToEndTest, CancelDuringTheSendInterruptsIt) {
    StartSink();
    main->ShowST();
    // A ticket large enough that the send is still running when the click arrives.
    std::string big = vault.read("qmsuppt.txt");
    while (big.size() < (4u << 20) - 1024)
        big += std::string(78, 'x') + "\r\n";  // within the text files' cap
    vault.write("qmsuppt.txt", big);
    // While the relay takes the message, the user clicks Cancel in the progress window.
    QPointer<frmProcessing> processing;
    modal["frmProcessing"] = [&](QDialog& dialog) {
        processing = static_cast<frmProcessing*>(&dialog);
        clock.Advance(std::chrono::milliseconds(500));
    };
    bool clicked = false;
    nvx::sys::SetEventPump([&](nvx::sys::Milliseconds) {
        if (processing && !clicked && processing->ProgressBar1->value() >= 550) {
            clicked = true;
            QTest::mouseClick(processing->Command1, Qt::LeftButton);
        }
    });
    ClickEMail();
    EXPECT_TRUE(clicked);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].prompt, "Process Interrupted!");
    EXPECT_EQ(ui->messages[0].title, "Canceled");
    EXPECT_EQ(ui->messages[0].style, ui::vbOKOnly | ui::vbCritical);
    EXPECT_TRUE(errorBoxes.empty());
    EXPECT_FALSE(fs::exists(Mailbox(1))) << "nothing half-sent was delivered";
}

TEST_F(EndToEndTest, ClosedPortShowsTheErrorWindow) {
    Network("127.0.0.1:1");
    ClickEMail();
    EXPECT_EQ(shown, (std::vector<std::string>{"frmSendST", "frmProcessing", "frmConnectionError"}));
    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(errorBoxes[0].headline, "Send support ticket failed.");
    EXPECT_EQ(errorBoxes[0].details.rfind("SMTP : Connection Error - (", 0), 0u) << errorBoxes[0].details;
    EXPECT_TRUE(ui->messages.empty());
}

}  // namespace
}  // namespace nvxwin
