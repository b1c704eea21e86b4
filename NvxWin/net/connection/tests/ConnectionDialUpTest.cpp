/*
 * Tests the dial-up procedure through GetConnection with type "1". The fixture swaps the RAS
 * backend for a fake, turns sleeping and event pumping into counters, and installs a logon prompt
 * that hands out queued answers. TearDown removes each hook again. The fake is scripted through
 * its entries, active links and status list, and it records dials and hang-ups. The tests compare
 * these with the exact progress sequence, sleep durations and prompt counts. The last test drives
 * the real pppd backend with a script whose exit code is set for each case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "nvx/ras/FakeRasBackend.h"
#include "nvx/ras/PppdBackend.h"
#include "nvx/system/EventPump.h"
#include "nvx/test/TempDir.h"
#include "nvxwin/net/Connection.h"

using namespace nvx::ras;
using nvxwin::Connection;
using nvxwin::LogonAnswer;

namespace {

struct DialUpFixture : ::testing::Test {
    std::shared_ptr<FakeRasBackend> ras = std::make_shared<FakeRasBackend>();
    std::vector<long> sleeps;
    std::vector<int> progress;
    std::vector<LogonAnswer> answers;  // next prompt answers; a dry list cancels
    int prompts = 0;
    int pumped = 0;
    Connection connection;

    void SetUp() override {
        SetRasBackend(ras);
        // Office has complete stored credentials. Home has an empty password and so always
        // prompts.
        ras->entries = {{"Office", "alice", "right"}, {"Home", "bob", ""}};
        // Sleeps are recorded instead of waited, so the 5000, 6000 and 1000 ms waits cost no time
        // and can be compared.
        nvx::sys::SetSleeper([this](nvx::sys::Milliseconds d) { sleeps.push_back(d.count()); });
        nvx::sys::SetEventPump([this](nvx::sys::Milliseconds) { ++pumped; });
        nvxwin::SetLogonPrompt([this](const std::string&, const std::string&, const std::string&) {
            ++prompts;
            if (answers.empty())
                return LogonAnswer{};
            auto answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        connection.Progress = [this](int p) { progress.push_back(p); };
    }
    void TearDown() override {
        SetRasBackend(nullptr);
        nvx::sys::SetSleeper(nullptr);
        nvx::sys::SetEventPump(nullptr);
        nvxwin::SetLogonPrompt(nullptr);
    }

    std::int32_t Dial(const std::string& entry, std::string& ip) {
        return connection.GetConnection("1", entry, ip);
    }
};

// Pending states keep the wait going. kConnected and kDropped carry error 0, so their state alone
// decides the outcome.
const RasStatus kConnectDevice{kPending, RASCS_ConnectDevice, ""};
const RasStatus kAuthenticate{kPending, RASCS_Authenticate, ""};
const RasStatus kConnected{0, RASCS_Connected, ""};
const RasStatus kDropped{0, RASCS_Disconnected, ""};

}  // namespace

TEST_F(DialUpFixture, StoredCredentialsDialInTheFixedOrder) {
    ras->statuses = {kConnectDevice, kAuthenticate, kConnected};
    std::string ip;
    EXPECT_EQ(Dial("Office", ip), Connection::kReady);
    EXPECT_EQ(ip, "10.64.0.2");
    // 1 and 100 come from GetConnection, 5 to 35 from the pass, and 50, 60 and 90 from the three
    // state changes.
    EXPECT_EQ(progress, (std::vector<int>{1, 5, 10, 15, 20, 30, 35, 50, 60, 90, 100}));
    ASSERT_EQ(ras->dials.size(), 1u);
    EXPECT_EQ(ras->dials[0].userName, "alice");
    EXPECT_EQ(ras->dials[0].password, "right");
    EXPECT_EQ(sleeps, std::vector<long>{5000});
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(pumped, 2);  // once per pass that did not end the wait

    // The dialled link is not kept, so closing hangs it up once.
    connection.CloseConnection("1", "Office");
    EXPECT_EQ(ras->hangUps.size(), 1u);
}

TEST_F(DialUpFixture, ActiveConnectionIsReusedAndLeftUp) {
    // An active link under any entry name is reused, so no dial happens and closing leaves the
    // link up.
    ras->active = {{"Elsewhere", "10.1.1.1", 7}};
    std::string ip;
    EXPECT_EQ(Dial("Office", ip), Connection::kReady);
    EXPECT_EQ(ip, "10.1.1.1");
    EXPECT_TRUE(ras->dials.empty());
    connection.CloseConnection("1", "Elsewhere");
    EXPECT_TRUE(ras->hangUps.empty());
}

TEST_F(DialUpFixture, EntryProblems) {
    std::string ip;
    EXPECT_EQ(Dial("", ip), Connection::kNoPhonebookEntry);
    EXPECT_EQ(Dial("office", ip), Connection::kNotDialled);  // names compare with case
    EXPECT_TRUE(ras->dials.empty());
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(connection.ErrorCode(), 0);
    // An unavailable session finishes the pass at once and yields kNotDialled, not an entry error.
    ras->available = false;
    EXPECT_EQ(Dial("Office", ip), Connection::kNotDialled);
}

TEST_F(DialUpFixture, EmptyPasswordPromptsOnceAndASecondRefusalIsInvalidPassword) {
    // Home's empty password prompts first, which sets prompted_, so the refusal that follows ends
    // without a second prompt.
    answers = {{false, "bob", "wrong"}};
    ras->statuses = {kAuthenticate, kDropped};
    std::string ip;
    EXPECT_EQ(Dial("Home", ip), Connection::kAuthenticationFailed);
    EXPECT_EQ(connection.ErrorDescription(), "Invalid password");
    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(ras->dials.size(), 1u);
    EXPECT_EQ(ras->dials[0].password, "wrong");
    // The procedure waits 5000 before polling and 6000 after the refusal, and the only hang-up
    // comes from that refusal.
    EXPECT_EQ(sleeps, (std::vector<long>{5000, 6000}));
    EXPECT_EQ(ras->hangUps.size(), 1u);
}

TEST_F(DialUpFixture, RefusedStoredPasswordPromptsThenRedials) {
    answers = {{false, "alice", "new"}};
    // The redial starts with "open port": not a second refusal.
    ras->statuses = {kAuthenticate, kDropped, {kPending, RASCS_OpenPort, ""}, kAuthenticate, kConnected};
    std::string ip;
    EXPECT_EQ(Dial("Office", ip), Connection::kReady);
    ASSERT_EQ(ras->dials.size(), 2u);
    EXPECT_EQ(ras->dials[1].password, "new");
    // After the refusal's 6000, the redial waits 5000 again.
    EXPECT_EQ(sleeps, (std::vector<long>{5000, 6000, 5000}));

    Connection cancelled;
    ras->active.clear();
    // Emptying the active links keeps the new procedure from reusing one, and with no answers
    // queued its prompt cancels.
    ras->statuses = {kAuthenticate, kDropped};
    answers.clear();
    EXPECT_EQ(cancelled.GetConnection("1", "Office", ip), Connection::kCancelled);
}

TEST_F(DialUpFixture, StatusErrorsPendingAndStillDialling) {
    // 678 is neither 0 nor kPending, so it is recorded and the dial is hung up.
    ras->statuses = {{kPending, RASCS_ConnectDevice, ""}, {678, RASCS_ConnectDevice, "No answer"}};
    std::string ip;
    EXPECT_EQ(Dial("Office", ip), Connection::kNotDialled);
    EXPECT_EQ(connection.ErrorCode(), 678);
    EXPECT_EQ(connection.ErrorDescription(), "No answer");
    EXPECT_EQ(ras->hangUps.size(), 1u);

    Connection patient;
    sleeps.clear();
    // The still-dialling reply repeats: ten one-second sleeps, then it ends the pass as error
    // 10000.
    ras->statuses = {{10000, RASCS_ConnectDevice, "busy"}};
    EXPECT_EQ(patient.GetConnection("1", "Office", ip), Connection::kNotDialled);
    EXPECT_EQ(patient.ErrorCode(), 10000);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000), 10);
}

TEST_F(DialUpFixture, CancelDuringTheWaitHangsUp) {
    ras->statuses = {kConnectDevice};
    int asked = 0;
    // Cancel comes on the third query: once in GetConnection, then in the first two polls. The
    // expected hang-up names the handle the fake returned.
    connection.QueryAction = [&](bool& cancel) { cancel = ++asked == 3; };
    std::string ip;
    EXPECT_EQ(Dial("Office", ip), Connection::kCancelled);
    EXPECT_EQ(ras->hangUps, std::vector<std::int32_t>{4711});
}

// Through the real pppd backend: a dial that fails for any reason but a refused password says
// why, and never asks for the password.
TEST_F(DialUpFixture, PppdFailuresReachTheUserAsThemselves) {
    nvx::test::TempDir dir;
    dir.write("ppp/peers/Office", "user alice\n");
    dir.write("ppp/pap-secrets", "alice * \"right\"\n");
    // The script exits with the number written to exit-code beside it, so each case only rewrites
    // that file.
    const auto pppd = dir.write("pppd", "#!/bin/sh\nexit $(cat \"$(dirname \"$0\")/exit-code\")\n");
    // Made executable so the backend can run it.
    chmod(pppd.c_str(), 0755);
    SetRasBackend(std::make_shared<PppdBackend>(
        PppdPaths{(dir / "ppp/peers").string(), pppd.string(), (dir / "run").string()}));
    struct Case {
        int exitCode;
        std::int32_t result, error, prompts;
    } cases[] = {
        {8, Connection::kNotDialled, 678, 0},   // connect script failed: no answer
        {16, Connection::kNotDialled, 628, 0},  // the modem hung up
        {19, Connection::kCancelled, 0, 1},     // refused password: the prompt, here cancelled
    };
    // Each case uses a new Connection, so error state from an earlier case does not carry over.
    for (const auto& c : cases) {
        dir.write("exit-code", std::to_string(c.exitCode));
        prompts = 0;
        Connection dial;
        std::string ip;
        EXPECT_EQ(dial.GetConnection("1", "Office", ip), c.result) << "exit " << c.exitCode;
        EXPECT_EQ(dial.ErrorCode(), c.error) << "exit " << c.exitCode;
        EXPECT_EQ(prompts, c.prompts) << "exit " << c.exitCode;
        // Exit 19 leads to one prompt that cancels, so no case reaches the Invalid password path.
        EXPECT_NE(dial.ErrorDescription(), "Invalid password");
    }
}
