// nvxsock-host, run as a person runs it: registered, then pointed at a loopback server.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "nvx/qmshell/StartProgram.h"
#include "nvx/test/TempDir.h"

using nvx::qmshell::Redirection;
using nvx::qmshell::StartProgram;

namespace {

// Every test gets its own temporary directory with NVX_REGISTRY pointing into it, so the host's
// registrations go to a registry private to that test.
class Host : public ::testing::Test {
protected:
    nvx::test::TempDir dir;
    nvx::test::ScopedEnv registry{"NVX_REGISTRY", (dir / "hives").string()};

    // Runs the host and gives its exit code and output lines.
    int Run(const std::vector<std::string>& arguments, std::vector<std::string>& lines) {
        const std::string program = std::string(std::getenv("NVX_BIN_DIR")) + "/nvxsock-host";
        const std::string out = (dir / "out.txt").string();
        // The child's output goes to out.txt and is read back once it exits; a child that fails to
        // start or runs past 30 seconds gives -1.
        auto child = StartProgram(program, arguments, Redirection{out, false});
        EXPECT_TRUE(child);
        if (!child || !child->Wait(std::chrono::seconds(30)))
            return -1;
        std::istringstream text(nvx::test::ReadFile(out));
        lines.clear();
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return child->ExitCode();
    }

    static std::size_t Find(const std::vector<std::string>& lines, const std::string& start) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0)
                return i;
        return std::string::npos;
    }

    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        return all;
    }
};

TEST_F(Host, PrintsConnectDataAndCloseInOrder) {
    std::vector<std::string> lines;
    ASSERT_EQ(Run({"--register", std::getenv("NVX_SOCK_MODULE")}, lines), 0) << Joined(lines);

    nvxsock::test::GreetingServer server("hello from the peer\r\n", 1);
    ASSERT_EQ(Run({"--timeout", "20000", "localhost", std::to_string(server.port())}, lines), 0)
        << Joined(lines);
    const std::size_t got = Find(lines, "event GotHost");
    const std::size_t connected = Find(lines, "event connect hTask=");
    const std::size_t recv = Find(lines, "event RecvData hTask=");
    // The CR LF ending the greeting is printed escaped as \x0D\x0A.
    const std::size_t data = Find(lines, "data: hello from the peer\\x0D\\x0A");
    const std::size_t closed = Find(lines, "event SockError hTask=");
    // closed must exist, so any missing earlier line, being npos and larger than every index,
    // fails one of the ordering checks below.
    ASSERT_NE(closed, std::string::npos) << Joined(lines);
    EXPECT_LT(got, connected) << Joined(lines);
    EXPECT_LT(connected, recv) << Joined(lines);
    EXPECT_LT(recv, data) << Joined(lines);
    EXPECT_LT(data, closed) << Joined(lines);
    EXPECT_NE(lines[closed].find("ENum=-666"), std::string::npos);
    EXPECT_NE(Find(lines, "event GotHost hostent=0x"), std::string::npos);
    // The GotHost line carries the resolved dotted address in parentheses.
    EXPECT_NE(lines[got].find("(127.0.0.1)"), std::string::npos) << lines[got];
}

TEST_F(Host, ReportsARefusedConnectionAndAnUnknownHost) {
    std::vector<std::string> lines;
    ASSERT_EQ(Run({"--register", std::getenv("NVX_SOCK_MODULE")}, lines), 0) << Joined(lines);
    // A refused connection ends with exit code 1 and a SockError carrying 10061.
    EXPECT_EQ(Run({"127.0.0.1", std::to_string(nvxsock::test::RefusingPort())}, lines), 1);
    EXPECT_NE(Find(lines, "event SockError hTask="), std::string::npos) << Joined(lines);
    EXPECT_NE(Joined(lines).find("ENum=10061"), std::string::npos) << Joined(lines);

    // A name that cannot resolve also exits with 1, reported as SockError for task 1 with 110.
    EXPECT_EQ(Run({"nvx-no-such-host.invalid", "smtp"}, lines), 1);
    EXPECT_NE(Find(lines, "event SockError hTask=1 ENum=110"), std::string::npos) << Joined(lines);
}

TEST_F(Host, WithoutRegistrationItSaysSoAndUnregisteringUndoesIt) {
    std::vector<std::string> lines;
    // Before any registration, creating the control by ProgID fails and the host says so.
    EXPECT_EQ(Run({"localhost", "smtp"}, lines), 1);
    EXPECT_NE(Find(lines, "error: the ProgID NvxWinSock.NvxWinSockCtrl.1 is not registered"),
              std::string::npos)
        << Joined(lines);
    ASSERT_EQ(Run({"--register", std::getenv("NVX_SOCK_MODULE")}, lines), 0);
    ASSERT_EQ(Run({"--unregister", std::getenv("NVX_SOCK_MODULE")}, lines), 0);
    // After unregistering, the ProgID is unknown again.
    EXPECT_EQ(Run({"localhost", "smtp"}, lines), 1);
    EXPECT_NE(Find(lines, "error: the ProgID"), std::string::npos) << Joined(lines);
    // With only --bogus, the option loop in main never runs, as i + 1 < argc is 2 < 2; argc - i is
    // then 1, not 2, so Usage returns 2.
    EXPECT_EQ(Run({"--bogus"}, lines), 2);
}

}  // namespace
