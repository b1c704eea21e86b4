/*
 * Runs SMTPSession against a Python SMTP sink started per test on a loopback port. The sink stores
 * each message as a numbered .eml file with a .json envelope in its mail folder, and its mode
 * makes it refuse, stall or stay silent; in stall modes it also leaves a stalled-<stage> marker
 * file that the tests poll to time their cancels.
 */
#include "nvx/smtp/SMTPSession.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "nvx/test/PeerProcess.h"
#include "nvx/test/TempDir.h"

using nvx::smtp::SMTPSession;
using nvx::test::PeerProcess;
using nvx::test::ReadFile;
using nvx::test::TempDir;

namespace {

std::unique_ptr<PeerProcess> StartSink(const TempDir& dir, const std::string& mode = "keep") {
    return std::make_unique<PeerProcess>(std::vector<std::string>{"/usr/bin/python3",
                                                                  nvx::test::PeersFolder() + "/smtp_sink.py",
                                                                  (dir / "mail").string(), "--mode", mode});
}

std::string Server(const PeerProcess& peer) {
    return "127.0.0.1:" + std::to_string(peer.port());
}

int MessageCount(const TempDir& dir) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "mail"))
        count += entry.path().extension() == ".eml";
    return count;
}

// A port on which nothing listens: bind, read the number, close.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 makes the kernel pick a free port; getsockname reads it back, and after
    // close nothing listens there, so a connect is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

TEST(SMTPSession, DeliversTheTicketByteForByte) {
    TempDir dir;
    auto sink = StartSink(dir);
    std::string ticket =
        "[Problem Description]\r\n\r\n  Symptom:\r\n.dot at the start\r\n..two dots\r\n\xe9\xfc\r\n";
    for (int i = 0; i < 20000; ++i)
        ticket += "line " + std::to_string(i) + " of a big ticket\r\n";  // ~500 KiB

    SMTPSession smtp;
    std::vector<int> progress;
    smtp.Progress = [&](int p) { progress.push_back(p); };
    ASSERT_TRUE(smtp.Connect(Server(*sink), "127.0.0.1", "25"))
        << smtp.ErrorText() << " " << smtp.ErrorDetail();
    ASSERT_TRUE(
        smtp.Send(ticket, "owner@example.org", "support@example.com", "Nvx SupportTicket PC ID=02 SN=X"))
        << smtp.ErrorText() << " " << smtp.ErrorDetail();
    smtp.Disconnect();

    const auto eml = ReadFile(dir / "mail/0001.eml");
    EXPECT_NE(eml.find("Subject: Nvx SupportTicket PC ID=02 SN=X\r\n"), std::string::npos);
    EXPECT_EQ(nvx::test::ReadReceivedMail(dir / "mail/0001.eml", dir / "read").body, ticket);
    const auto envelope = ReadFile(dir / "mail/0001.json");
    EXPECT_NE(envelope.find("\"mail_from\": \"owner@example.org\""), std::string::npos);
    EXPECT_NE(envelope.find("\"rcpt_tos\": [\"support@example.com\"]"), std::string::npos);
    EXPECT_NE(envelope.find("\"127.0.0.1\""), std::string::npos);
    ASSERT_FALSE(progress.empty());
    // Only a completed Send reaches 100.
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));  // one rising scale for the session
}

TEST(SMTPSession, ConnectFailures) {
    TempDir dir;
    auto silent = StartSink(dir, "silent");
    // Each case pairs a server and port with the expected ErrorNumber and ErrorText: the silent
    // sink gives kTimeOut, a closed port 7, a name under the reserved .invalid domain 6, and a
    // non-numeric port, a port above 65535 or a name with / and @ give 1.
    struct Case {
        std::string server, port;
        std::int32_t number;
        const char* text;
    } cases[] = {
        {Server(*silent), "25", SMTPSession::kTimeOut, "Time out"},
        {"127.0.0.1", std::to_string(ClosedPort()), 7, "Couldn't connect to server"},
        {"no-such-host.invalid", "25", 6, "Couldn't resolve host name"},
        {"127.0.0.1", "smtp", 1, "Invalid port"},
        {"127.0.0.1:99999", "25", 1, "Invalid port"},
        {"evil/path@host", "25", 1, "Invalid server name"},
    };
    for (const auto& c : cases) {
        SMTPSession smtp;
        // One second keeps the silent-sink case short.
        smtp.SetResponseTimeout(std::chrono::seconds(1));
        EXPECT_FALSE(smtp.Connect(c.server, "", c.port)) << c.server;
        EXPECT_EQ(smtp.ErrorNumber(), c.number) << c.server;
        EXPECT_EQ(smtp.ErrorText(), c.text) << c.server;
        EXPECT_FALSE(smtp.ErrorDetail().empty());
        EXPECT_FALSE(smtp.WasCancelled());
    }
}

TEST(SMTPSession, RefusesHeaderInjectionAndReportsDroppedData) {
    TempDir dir;
    auto sink = StartSink(dir);
    SMTPSession smtp;
    ASSERT_TRUE(smtp.Connect(Server(*sink), "", "25"));
    // A newline in the sender or CR LF in the subject would smuggle in a Bcc header; Send refuses
    // each with its own ErrorText, and no .eml is stored.
    EXPECT_FALSE(smtp.Send("body", "owner@example.org\nBcc: x@y.z", "support@example.com", "s"));
    EXPECT_EQ(smtp.ErrorText(), "Invalid address");
    EXPECT_FALSE(smtp.Send("body", "owner@example.org", "support@example.com", "s\r\nBcc: x@y.z"));
    EXPECT_EQ(smtp.ErrorText(), "Invalid subject");
    smtp.Disconnect();
    EXPECT_EQ(MessageCount(dir), 0);

    TempDir dropDir;
    auto dropping = StartSink(dropDir, "drop-data");
    SMTPSession dropped;
    dropped.SetResponseTimeout(std::chrono::seconds(5));
    ASSERT_TRUE(dropped.Connect(Server(*dropping), "", "25"));
    // Against drop-data the 200000-byte Send must report some nonzero ErrorNumber rather than
    // success; the 5-second time-out bounds the wait on a silent relay.
    EXPECT_FALSE(dropped.Send(std::string(200000, 'x'), "a@b.c", "d@e.f", "s"));
    EXPECT_NE(dropped.ErrorNumber(), 0);
}

TEST(SMTPSession, CancelDuringSendDeliversNothing) {
    TempDir dir;
    auto sink = StartSink(dir);
    SMTPSession smtp;
    ASSERT_TRUE(smtp.Connect(Server(*sink), "", "25"));
    int asked = 0;
    // The first poll already cancels, so the 4 MiB (4 << 20) body never becomes a stored message.
    smtp.QueryAction = [&](bool& cancel) { cancel = ++asked >= 1; };
    EXPECT_FALSE(smtp.Send(std::string(4 << 20, 'y'), "a@b.c", "d@e.f", "s"));
    EXPECT_TRUE(smtp.WasCancelled());
    smtp.Disconnect();  // harmless after a cancel
    EXPECT_EQ(MessageCount(dir), 0);
}

TEST(SMTPSession, EightBitTicketReachesARelayWithout8BitMime) {
    TempDir dir;
    auto relay = StartSink(dir, "no-8bitmime");
    // The 1200 bytes of 0xE4 exceed the line limit and the lone dot would end DATA unless escaped;
    // the stored file must still be pure ASCII and decode back to the ticket.
    const std::string ticket =
        "[Other Comments]\r\n\xe9t\xe9 \xfc\xdf\r\n.\r\n" + std::string(1200, '\xe4') + "\r\n";
    SMTPSession smtp;
    ASSERT_TRUE(smtp.Connect(Server(*relay), "", "25"));
    ASSERT_TRUE(smtp.Send(ticket, "a@b.c", "d@e.f", "s")) << smtp.ErrorText();
    smtp.Disconnect();
    for (char c : ReadFile(dir / "mail/0001.eml")) ASSERT_LT(static_cast<unsigned char>(c), 128u);
    EXPECT_EQ(nvx::test::ReadReceivedMail(dir / "mail/0001.eml", dir / "read").body, ticket);
}

TEST(SMTPSession, RefusalsCarryTheRelaysOwnWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"reject-rcpt", "550 5.1.1 mailbox unknown"},
        {"reject-data", "554 5.6.0 message refused: content rejected"},
    };
    for (const auto& [mode, reply] : cases) {
        TempDir dir;
        auto relay = StartSink(dir, mode);
        SMTPSession smtp;
        ASSERT_TRUE(smtp.Connect(Server(*relay), "", "25"));
        EXPECT_FALSE(smtp.Send("body", "a@b.c", "d@e.f", "s")) << mode;
        // ErrorNumber is the reply's three-digit code, 550 or 554 here, and ErrorText the whole
        // line.
        EXPECT_EQ(smtp.ErrorNumber(), std::stoi(reply.substr(0, 3))) << mode;
        EXPECT_EQ(smtp.ErrorText(), reply) << mode;
        EXPECT_FALSE(smtp.WasCancelled());
        smtp.Disconnect();
        EXPECT_EQ(smtp.ErrorText(), reply) << "Disconnect keeps the send's outcome";
    }
}

// Cancel answers at once wherever the relay goes quiet, and the long response time-out that a
// slow relay deserves never holds the user. A relay that took the message and then ignores
// QUIT has the mail: that send counts as done.
TEST(SMTPSession, CancelEndsTheSendAtOnceWhereverTheRelayStalls) {
    using Clock = std::chrono::steady_clock;
    // Each case names the sink mode, the stage whose stalled-<stage> marker the sink writes when
    // it goes quiet, whether Connect and Send should succeed, and the body size.
    struct Case {
        std::string mode, stage;
        bool connected, sent;
        size_t size;  // mid-DATA needs more than the socket buffers hold
    } cases[] = {
        {"silent", "greeting", false, false, 0},
        {"stall-data", "data", true, false, 32 << 20},
        {"stall-dot", "dot", true, false, 300000},
        {"stall-quit", "quit", true, true, 300000},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto relay = StartSink(dir, c.mode);
        SMTPSession smtp;
        // 120 seconds is far beyond the 5-second bound checked below, so only the cancel can end
        // the call in time.
        smtp.SetResponseTimeout(std::chrono::seconds(120));
        std::optional<Clock::time_point> cancelledAt;
        // The first poll after the marker appears records the moment and cancels; every later poll
        // cancels too.
        smtp.QueryAction = [&](bool& cancel) {
            if (!cancelledAt && std::filesystem::exists(dir / ("mail/stalled-" + c.stage)))
                cancelledAt = Clock::now();
            cancel = cancelledAt.has_value();
        };
        const bool connected = smtp.Connect(Server(*relay), "", "25");
        EXPECT_EQ(connected, c.connected) << c.mode;
        if (connected) {
            EXPECT_EQ(smtp.Send(std::string(c.size, 'z'), "a@b.c", "d@e.f", "s"), c.sent)
                << c.mode << ": " << smtp.ErrorText() << " " << smtp.ErrorDetail();
            EXPECT_EQ(smtp.WasCancelled(), !c.sent) << c.mode;
            smtp.Disconnect();
            // Disconnect keeps Send's outcome: after stall-quit WasCancelled stays false even
            // though the handler cancels the QUIT wait.
            EXPECT_EQ(smtp.WasCancelled(), !c.sent) << c.mode;
        } else {
            // The silent sink never greets, so Connect itself is the cancelled call.
            EXPECT_TRUE(smtp.WasCancelled()) << c.mode;
        }
        ASSERT_TRUE(cancelledAt) << c.mode << ": the relay never reached its stall";
        // One second is the promise; the margin is for a loaded machine, far below the time-out.
        EXPECT_LT(Clock::now() - *cancelledAt, std::chrono::seconds(5)) << c.mode;
    }
}

TEST(SMTPSession, ARelayIgnoringQuitDoesNotHoldTheCaller) {
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    auto relay = StartSink(dir, "stall-quit");
    SMTPSession smtp;
    smtp.SetResponseTimeout(std::chrono::seconds(120));
    ASSERT_TRUE(smtp.Connect(Server(*relay), "", "25"));
    ASSERT_TRUE(smtp.Send("body", "a@b.c", "d@e.f", "s"));
    const auto start = Clock::now();
    // Disconnect waits at most two seconds for QUIT's reply, so the 120-second time-out cannot
    // hold it; the mail was already stored.
    smtp.Disconnect();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(smtp.ErrorNumber(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "mail/0001.eml"));
}

TEST(SMTPSession, ARelayThatStopsReadingTheMessageTimesOut) {
    TempDir dir;
    auto relay = StartSink(dir, "stall-data");
    SMTPSession smtp;
    // Two silent seconds while the 32 MiB body cannot be written end the Send with kTimeOut, not a
    // cancel.
    smtp.SetResponseTimeout(std::chrono::seconds(2));
    ASSERT_TRUE(smtp.Connect(Server(*relay), "", "25"));
    EXPECT_FALSE(smtp.Send(std::string(32 << 20, 'z'), "a@b.c", "d@e.f", "s"));
    EXPECT_EQ(smtp.ErrorNumber(), SMTPSession::kTimeOut);
    EXPECT_EQ(smtp.ErrorText(), "Time out");
    EXPECT_FALSE(smtp.WasCancelled());
}
