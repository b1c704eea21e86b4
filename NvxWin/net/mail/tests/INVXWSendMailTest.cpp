/*
 * Tests SupportTicketSubject's field fitting and SendMail end to end. SendMailFixture gives each
 * test a temporary Vault, registry and SMBIOS file, a loopback LAN connection of type "0" and a
 * progress recorder. StartSink launches a Python SMTP sink that stores each mail it receives as a
 * numbered .eml file, and Network points NETWORK.INI at it. Send reloads the Vault objects before
 * each SendMail. The tests check the delivered headers and body, the progress scale, the codes and
 * texts of SMTP, LAN and RAS failures, and cancels.
 */
#include "nvxwin/net/INVXWSendMail.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "nvx/qmvault/TempVault.h"
#include "nvx/ras/FakeRasBackend.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/PeerProcess.h"
#include "nvx/test/TempDir.h"
#include "nvx/wsp/Library.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/net/Connection.h"
#include "nvxwin/net/testing/LoopbackLan.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultSupportTicket.h"
#include "nvxwin/vault/VaultSystem.h"

using namespace nvxwin;
using nvx::test::PeerProcess;
using nvx::test::ReadFile;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

// The body holds a line starting with a dot, which an SMTP transfer must escape and restore, as
// well as raw high bytes, long runs of spaces and blank CRLF lines; the tests expect it back byte
// for byte.
const std::string kTicket =
    "Norvex Support Ticket\r\n\r\n[More System Information]\r\n\r\n  Operating System:\r\nDebian\r\n\r\n"
    "  Components not detected:\r\n\r\n\r\n  Applications used:\r\n\r\n\r\n[Problem Description]\r\n\r\n"
    "  Symptom:\r\n.dot line\r\n\r\n  When it occurs:\r\nat boot\r\n\r\n[Other "
    "Comments]\r\n\r\n\xe9t\xe9\r\n\r\n" +
    std::string(30, ' ') + "----- o -----\r\nend\r\n";

struct SendMailFixture : ::testing::Test {
    nvx::qmvault::TempVault vault;
    TempDir dir;
    // The registry and SMBIOS reads go to files inside the test's own folder.
    ScopedEnv registry{"NVX_REGISTRY", (dir / "registry").string()};
    ScopedEnv smbios{"NVX_SMBIOS", (dir / "smbios.bin").string()};
    // PWD is unset while the test runs, because SetUp changes the working folder.
    ScopedEnv cwd{"PWD", std::nullopt};
    std::unique_ptr<PeerProcess> sink;
    VaultNetwork network;
    VaultSupportTicket ticket;
    VaultSystem system;
    std::vector<int> progress;
    INVXWSendMail mail;

    void SetUp() override {
        // A working LAN library and the loopback network let connection type "0" succeed without a
        // real adapter.
        nvx::wsp::SetBoundLibrary(std::make_shared<nvxwin::testing::WorkingLan<>>());
        nvxwin::testing::UseLoopbackLan();
        std::filesystem::current_path(dir.path());
        // The maker's notebook fixture supplies the identification and serial number that go into
        // the subject.
        nvx::test::WriteFile(dir / "smbios.bin", nvx::smbios::testing::NotebookOfTheMaker().Dump());
        vault.write("qmsuppt.txt", kTicket);
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", "0"), 0);
        mail.Progress = [this](int p) { progress.push_back(p); };
    }
    void TearDown() override {
        // Resets the library bound in SetUp and the IP configuration factory, so the next test
        // starts without them.
        nvx::wsp::ResetBoundLibrary();
        SetIPConfigFactory(nullptr);
    }

    void StartSink(const std::string& mode = "keep") {
        // mode selects the sink's behaviour: "keep" stores mails in dir/mail, and the tests also
        // use "silent" and "reject-rcpt".
        sink = std::make_unique<PeerProcess>(
            std::vector<std::string>{"/usr/bin/python3", nvx::test::PeersFolder() + "/smtp_sink.py",
                                     (dir / "mail").string(), "--mode", mode});
    }
    void Network(const std::string& server) {
        vault.write("NETWORK.INI",
                    "[GENERAL]\r\nSMTP_SERVER=" + server +
                        "\r\nCUSTOMER_MAIL=owner@example.org\r\nQM_MAIL=support@example.com\r\n");
    }
    bool Send() {
        // Loaded afresh on every call, so changes made to the Vault or settings between sends are
        // seen.
        network.LoadValues(false);
        ticket.LoadValues();
        system.LoadValues();
        return mail.SendMail(network, ticket, system);
    }
};

}  // namespace

TEST(SupportTicketSubject, SerialFieldIsTenCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"CN20451234", "CN20451234"},   {"1234567", "   1234567"}, {"", "          "},
        {"ABCDEFGHIJKL", "ABCDEFGHIJ"}, {"A\r\nB", "        AB"},  {"\n", "          "},
    };
    // "A\r\nB" shows that breaks go before padding: "AB" gets eight spaces, and "\n" becomes empty
    // and gets ten.
    for (const auto& [serial, field] : cases)
        EXPECT_EQ(SupportTicketSubject("024841", serial),
                  std::string("Nvx SupportTicket PC ID=024841 SN=") + field);
    // A text of the table (UTF-8) is cut by characters, never inside one.
    EXPECT_EQ(SupportTicketSubject("x", "\xe5\x88\xa9\xe7\x94\xa8\xe4\xb8\x8d\xe5\x8f\xaf"),
              "Nvx SupportTicket PC ID=x SN=      \xe5\x88\xa9\xe7\x94\xa8\xe4\xb8\x8d\xe5\x8f\xaf");
}

TEST_F(SendMailFixture, SendsTheTicketWithTheMachineInTheSubject) {
    StartSink();
    Network("127.0.0.1:" + std::to_string(sink->port()));
    ASSERT_TRUE(Send()) << mail.ErrorDescription();
    EXPECT_EQ(mail.ErrorCode(), 0);
    const auto eml = ReadFile(dir / "mail/0001.eml");
    // Compared with the raw serial, so this holds only because the fixture's serial number fills
    // the ten-character field exactly.
    const std::string subject =
        "Nvx SupportTicket PC ID=" + system.Identification() + " SN=" + system.SerialNumber();
    EXPECT_EQ(system.SystemType(), "MERIDIAN");
    EXPECT_NE(eml.find("Subject: " + subject + "\r\n"), std::string::npos) << eml.substr(0, 400);
    EXPECT_NE(eml.find("From: owner@example.org\r\n"), std::string::npos);
    EXPECT_NE(eml.find("To: support@example.com\r\n"), std::string::npos);
    // The body is read back through ReadReceivedMail and must equal the ticket exactly.
    EXPECT_EQ(nvx::test::ReadReceivedMail(dir / "mail/0001.eml", dir / "read").body, kTicket);
    // The connection's 1..100 becomes 5..500, the SMTP work's 0..100 becomes 500..1000.
    ASSERT_GE(progress.size(), 5u);
    EXPECT_EQ(progress.front(), 0);
    // Index 1 is the connection's first report times five, and 500 is where the connection range
    // ends and the SMTP range starts; is_sorted checks that the two scales never run backwards.
    EXPECT_EQ(progress[1], 5);
    EXPECT_EQ(progress[2], 500);
    EXPECT_EQ(progress.back(), 1000);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(SendMailFixture, FailureTexts) {
    // The silent sink gives the time-out case, and NVX_SMTP_TIMEOUT of 1 keeps that case short.
    StartSink("silent");
    ScopedEnv timeout("NVX_SMTP_TIMEOUT", "1");
    struct Case {
        std::string server;
        std::int32_t code;
        std::string text;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(sink->port()), -200, "SMTP : Connection Error - (-10) Time out"},
        {"127.0.0.1:1", -200, "SMTP : Connection Error - (Couldn't connect to server) "},
        {"no-such-host.invalid", -200, "SMTP : Connection Error - (Couldn't resolve host name) "},
    };
    // Port 1 on loopback refuses the connection, and the .invalid top-level domain never resolves;
    // only the start of the text is compared, since the detail after it can vary.
    for (const auto& c : cases) {
        Network(c.server);
        progress.clear();
        EXPECT_FALSE(Send());
        EXPECT_EQ(mail.ErrorCode(), c.code) << c.server;
        EXPECT_EQ(mail.ErrorDescription().substr(0, c.text.size()), c.text) << mail.ErrorDescription();
        // Progress still ends at 1000 after a failed send.
        EXPECT_EQ(progress.back(), 1000);
    }
}

// On a machine without readable SMBIOS tables, the subject carries the "not available" text of
// the user's language: the recipient's mail program must show it as written, in every language.
TEST_F(SendMailFixture, SubjectReadsRightInEveryLanguage) {
    std::filesystem::remove(dir / "smbios.bin");
    StartSink();
    Network("127.0.0.1:" + std::to_string(sink->port()));
    const auto userLanguage = LanguageIndex();
    for (std::int16_t language = 0; language < kLanguageCount; ++language) {
        SetLanguageIndex(language);
        ASSERT_TRUE(Send()) << mail.ErrorDescription();
        const std::string notAvailable = LoadText(txt::kMsgNotAvailable);
        char name[16];
        // The sink numbers mails in the order it receives them, so language 0's mail is 0001.eml,
        // language 1's is 0002.eml, and so on.
        std::snprintf(name, sizeof name, "%04d.eml", language + 1);
        const auto received = nvx::test::ReadReceivedMail(dir / "mail" / name, dir / "read");
        // The not-available text goes through the same ten-character fitting as a serial, so a
        // longer text is cut by characters, never inside a UTF-8 sequence.
        EXPECT_EQ(received.subject, SupportTicketSubject(notAvailable, notAvailable))
            << "language " << language;
        EXPECT_EQ(received.body, kTicket);
    }
    SetLanguageIndex(userLanguage);
}

TEST_F(SendMailFixture, RefusedSendShowsTheRelaysReason) {
    // The sink refuses the recipient, and the relay's reply text appears after "SMTP : Send Error
    // - ".
    StartSink("reject-rcpt");
    Network("127.0.0.1:" + std::to_string(sink->port()));
    EXPECT_FALSE(Send());
    EXPECT_EQ(mail.ErrorCode(), INVXWSendMail::kSmtpFailed);
    EXPECT_EQ(mail.ErrorDescription(), "SMTP : Send Error - 550 5.1.1 mailbox unknown");
}

TEST_F(SendMailFixture, ConnectionFailuresAndCancel) {
    Network("127.0.0.1:1");
    // With no LAN routines bound, the LAN connection fails with -3 and its own text.
    nvx::wsp::SetBoundLibrary(nullptr);  // no LAN routines: no working adapter
    EXPECT_FALSE(Send());
    EXPECT_EQ(mail.ErrorCode(), -3);
    EXPECT_EQ(mail.ErrorDescription(), "LAN : (-1) LAN Not Found");

    auto ras = std::make_shared<nvx::ras::FakeRasBackend>();
    nvx::ras::SetRasBackend(ras);
    // Type "1" with an empty phonebook and a fake RAS backend gives -4 and the RAS text with code
    // 0.
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", "1"), 0);
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", ""), 0);
    EXPECT_FALSE(Send());
    EXPECT_EQ(mail.ErrorCode(), -4);
    EXPECT_EQ(mail.ErrorDescription(), "RAS : (0) ");
    nvx::ras::SetRasBackend(nullptr);

    // The cancel at Send's first question comes before any connection is tried, so the RAS backend
    // removed above is never needed.
    mail.QueryAction = [](bool& cancel) { cancel = true; };
    EXPECT_FALSE(Send());
    EXPECT_EQ(mail.ErrorCode(), -2);
    EXPECT_EQ(mail.ErrorDescription(), "(-2) User cancelled");
}

TEST_F(SendMailFixture, CancelWhileSendingDeliversNothing) {
    StartSink();
    Network("127.0.0.1:" + std::to_string(sink->port()));
    // About 4 MiB of filler makes the transfer long enough for progress to pass 550 and for the
    // cancel to land mid-transfer.
    vault.write("qmsuppt.txt", kTicket + std::string((4 << 20) - 4096, 'x'));  // within the text files' cap
    bool sending = false;
    // 550 is an SMTP report of 10, so cancel is answered only once the SMTP side is running; this
    // handler replaces the fixture's recorder.
    mail.Progress = [&](int p) { sending = p >= 550; };  // the SMTP connection is up
    mail.QueryAction = [&](bool& cancel) { cancel = sending; };
    EXPECT_FALSE(Send());
    EXPECT_EQ(mail.ErrorCode(), -2);
    EXPECT_EQ(mail.ErrorDescription(), "(-2) User cancelled");
    // An aborted transfer leaves no stored mail in the sink.
    EXPECT_FALSE(std::filesystem::exists(dir / "mail/0001.eml"));
}
