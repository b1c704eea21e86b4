// The flows on the real in-process Backend: the demo's Meridian notebook (its Vault folder, hives,
// the restart command that only records, the firmware's password check) and the loopback update
// server, with a scripted person answering the questions as the real prompts do (an answer not
// given is No, or Cancel where there is one).
#include <gtest/gtest.h>

#include <map>

#include "../../../cli/tests/NvxWorld.h"
#include "nvx/test/TempDir.h"
#include "nvxwin/core/WorkFolder.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/FirmwarePassword.h"
#include "nvxwin/usecases/LocalBackend.h"
#include "nvxwin/usecases/flows/Flows.h"

namespace nvxwin::usecases::flows {
namespace {

using nvx::test::ScopedEnv;

// A plain substring test, used where only part of a text is checked.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Answers each question from answers and records every question's id in asked, in order, so a test
// can check which questions came and in what sequence. told collects each failure the flow
// reported.
struct ScriptedQuestions : Questions {
    std::map<QuestionId, Answer> answers;
    std::optional<std::string> password;  // nothing: the password dialog is cancelled
    std::vector<QuestionId> asked;
    // Counts the BIOSPassword calls, because that dialog has no QuestionId and never shows up in
    // asked.
    int passwordsAsked = 0;
    std::vector<std::string> told;

    bool YesNo(const Question& question) override {
        asked.push_back(question.id);
        const auto it = answers.find(question.id);
        // Only a stored Yes gives true; a stored No or Cancel gives false.
        return it != answers.end() && it->second == Answer::Yes;
    }
    Answer YesNoCancel(const Question& question) override {
        asked.push_back(question.id);
        const auto it = answers.find(question.id);
        return it == answers.end() ? Answer::Cancel : it->second;
    }
    std::optional<std::string> BIOSPassword(const std::string&) override {
        ++passwordsAsked;
        return password;
    }
    void Tell(const std::string& text, const std::string&) override { told.push_back(text); }
};

// Each test calls Enter before it runs any flow, so the environment and the work folder are in
// place for the backend.
struct FlowTest : nvxcli::testing::NvxWorld {
    std::vector<std::unique_ptr<ScopedEnv>> environment;
    // Created only after TMPDIR has been set to the test's folder.
    std::unique_ptr<PrivateWorkFolder> work;
    LocalBackend backend;
    JobEvents events;

    // The world, and this process set up as nvx sets itself up to run the Backend as root.
    void Enter(const std::vector<std::string>& httpFaults = {}) {
        // httpFaults go to the world's update server; "/bios/R0116.BIN=status:404", for example,
        // makes that download fail.
        Build("keep", httpFaults);
        // These three are given no value, so the caller's own settings cannot steer the Vault, the
        // update state or the password file.
        for (const char* name : {"NVX_VAULT", "NVX_UPDATE_STATE", "NVX_BIOS_PASSWORD_FILE"})
            environment.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        environment.push_back(
            std::make_unique<ScopedEnv>("NVX_PLATFORM_INI", (world / "platform.ini").string()));
        environment.push_back(std::make_unique<ScopedEnv>("TMPDIR", dir.path().string()));
        work = std::make_unique<PrivateWorkFolder>();
    }
    // The work folder is dropped here, before the fixture's environment entries are released.
    void TearDown() override { work.reset(); }

    // The user's hive as written in the world's folder; the tests look for the RunOnce entry's
    // text in it.
    std::string RunOnce() const { return nvx::test::ReadFile(world / "user-registry" / "HKCU.reg"); }
};

TEST(FirmwarePassword, TakesLatin1AndRefusesTheRestClearly) {
    // Seven UTF-8 bytes in the second case give five firmware bytes: each two-byte sequence
    // becomes one byte, and ASCII and the empty text pass unchanged.
    EXPECT_EQ(FirmwarePassword("Secret 1"), "Secret 1");
    EXPECT_EQ(FirmwarePassword("P\xc3\xa4ss\xc3\x9f"), "P\xe4ss\xdf");
    EXPECT_EQ(FirmwarePassword(""), "");
    // Both a three-byte character and bytes that are not UTF-8 must raise a Refusal of kind
    // InvalidArgument that names Latin-1.
    for (const char* refused : {"euro \xe2\x82\xac", "P\xe4ss" /* not UTF-8 */}) {
        try {
            FirmwarePassword(refused);
            ADD_FAILURE() << refused << " was taken";
        } catch (const Refusal& refusal) {
            EXPECT_EQ(refusal.kind, RefusalKind::InvalidArgument);
            EXPECT_TRUE(Contains(refusal.what(), "Latin-1")) << refusal.what();
        }
    }
}

// A download that fails is told, then the image already in the Vault may do; there is none here.
TEST_F(FlowTest, AFailedDownloadAsksForTheCurrentImage) {
    Enter({"/bios/R0116.BIN=status:404"});
    // One snapshot taken before both runs must still match after them.
    const std::string before = VaultSnapshot();
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        ScriptedQuestions questions;
        questions.answers = {{QuestionId::UseCurrentImage, answer}};
        // {} takes the defaults: download first, keep the settings, restart.
        const FlowOutcome outcome = BIOSUpdate(backend, questions, events, {});
        EXPECT_EQ(questions.told.size(), 1u);
        EXPECT_EQ(questions.asked, std::vector<QuestionId>{QuestionId::UseCurrentImage});
        // No ends as cancelled; Yes finds no image in the Vault and ends as not available, with
        // the download-first text.
        if (answer == Answer::No) {
            EXPECT_EQ(outcome.code, kJobCancelled) << outcome.text;
        } else {
            EXPECT_EQ(outcome.code, kJobNotAvailable) << outcome.text;
            EXPECT_EQ(outcome.text, LoadText(txt::kMsgDownloadNewBIOSFirst));
        }
    }
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

// Every way to stop a BIOS update before the schedule leaves the Vault, the hive and the machine
// as they were; the password the firmware took ("ä" in Latin-1) is accepted typed as UTF-8.
TEST_F(FlowTest, ABIOSUpdateSchedulesOnlyWithEveryYesAndTheFirmwaresPassword) {
    Enter();
    // The image is downloaded through the backend directly, so the flows below can use the current
    // image and skip the download.
    ASSERT_EQ(backend.DownloadBIOS(events).code, kJobDone);
    SetBIOSPassword("P\xc3\xa4ss 1");
    const std::string before = VaultSnapshot();
    // Each stop gives the flash answer, the password the dialog returns, the expected code and the
    // number of password dialogs; a No to the flash ends before the password is asked.
    const struct {
        const char* name;
        Answer flash;
        std::optional<std::string> password;
        int code;
        int passwordsAsked;
    } stops[] = {
        {"no to the flash", Answer::No, "P\xc3\xa4ss 1", kJobCancelled, 0},
        {"password dialog cancelled", Answer::Yes, std::nullopt, kJobCancelled, 1},
        {"wrong password", Answer::Yes, "P\xc3\xa4ss 2", kJobFailed, 1},
    };
    for (const auto& c : stops) {
        ScriptedQuestions questions;
        questions.answers = {{QuestionId::ConfirmFlash, c.flash}};
        questions.password = c.password;
        // {true, false, true}: use the current image, keep the settings, restart.
        const FlowOutcome outcome = BIOSUpdate(backend, questions, events, {true, false, true});
        EXPECT_EQ(outcome.code, c.code) << c.name << ": " << outcome.text;
        EXPECT_EQ(questions.asked, std::vector<QuestionId>{QuestionId::ConfirmFlash}) << c.name;
        EXPECT_EQ(questions.passwordsAsked, c.passwordsAsked) << c.name;
        EXPECT_FALSE(outcome.scheduled) << c.name;
        if (c.code == kJobFailed) {
            EXPECT_EQ(outcome.text, LoadText(txt::kMsgInvalidPassword));
        }
    }
    // A password outside Latin-1 does not end as a code; the Refusal comes out of BIOSUpdate.
    ScriptedQuestions euro;
    euro.answers = {{QuestionId::ConfirmFlash, Answer::Yes}};
    euro.password = "\xe2\x82\xac";
    EXPECT_THROW(BIOSUpdate(backend, euro, events, {true, false, true}), Refusal);
    // After the three stops and the refused password there is no schedule, no restart and no
    // RunOnce entry.
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
    EXPECT_EQ(Restarts(), 0);
    EXPECT_FALSE(Contains(RunOnce(), "NvxWin"));

    // Only the Yes together with the matching password schedules the flash, restarts once and
    // writes the RunOnce entry.
    ScriptedQuestions yes;
    yes.answers = {{QuestionId::ConfirmFlash, Answer::Yes}};
    yes.password = "P\xc3\xa4ss 1";
    const FlowOutcome outcome = BIOSUpdate(backend, yes, events, {true, false, true});
    ASSERT_EQ(outcome.code, kJobDone) << outcome.text;
    EXPECT_TRUE(outcome.scheduled && outcome.restarting);
    EXPECT_FALSE(VaultSnapshot() == before) << "nothing scheduled";
    EXPECT_EQ(Restarts(), 1);
    EXPECT_TRUE(Contains(RunOnce(), "NvxWin")) << RunOnce();
}

TEST_F(FlowTest, TicketRefreshCancelledLaterOrNow) {
    Enter();
    const std::string before = VaultSnapshot();
    // With no answer, RestartNow is Cancel, so an empty script cancels.
    ScriptedQuestions cancel;
    EXPECT_EQ(TicketRefresh(backend, cancel, events).code, kJobCancelled);
    EXPECT_TRUE(VaultSnapshot() == before) << "a cancel scheduled the refresh";

    ScriptedQuestions later;
    later.answers = {{QuestionId::RestartNow, Answer::No}};
    // No schedules the refresh but neither restarts nor writes RunOnce.
    const FlowOutcome scheduled = TicketRefresh(backend, later, events);
    ASSERT_EQ(scheduled.code, kJobDone) << scheduled.text;
    EXPECT_TRUE(scheduled.scheduled && !scheduled.restarting);
    EXPECT_FALSE(VaultSnapshot() == before) << "No schedules the refresh for the next start";
    EXPECT_EQ(Restarts(), 0);
    EXPECT_FALSE(Contains(RunOnce(), "VIEWST"));
    EXPECT_EQ(later.passwordsAsked, 0);  // no BIOS password set on this notebook

    ScriptedQuestions now;
    // Yes adds the restart and the RunOnce entry.
    now.answers = {{QuestionId::RestartNow, Answer::Yes}};
    const FlowOutcome restarting = TicketRefresh(backend, now, events);
    ASSERT_EQ(restarting.code, kJobDone) << restarting.text;
    EXPECT_TRUE(restarting.restarting);
    EXPECT_EQ(Restarts(), 1);
    EXPECT_TRUE(Contains(RunOnce(), "VIEWST")) << RunOnce();

    // A restart command that fails: scheduled all the same, and the user is told to restart.
    Setting("restart_command", "/bin/false");
    // now is used again; its Yes still holds.
    const FlowOutcome failed = TicketRefresh(backend, now, events);
    // The refresh is still reported as scheduled, but the flow fails with the text about the
    // restart.
    EXPECT_EQ(failed.code, kJobFailed);
    EXPECT_TRUE(failed.scheduled);
    EXPECT_TRUE(Contains(failed.text, "could not be restarted")) << failed.text;
}

TEST_F(FlowTest, VersionInfoAsksTheWebOnlyAfterAYes) {
    Enter();
    for (const UpdateKind kind : {UpdateKind::BIOS, UpdateKind::Package}) {
        // With no answer, CheckTheWeb is No; both kinds then end as done with the Vault's version,
        // and only BIOS adds the installed one.
        ScriptedQuestions offline;
        const FlowOutcome versions = VersionInfo(backend, offline, events, kind);
        EXPECT_EQ(offline.asked, std::vector<QuestionId>{QuestionId::CheckTheWeb});
        EXPECT_EQ(versions.code, kJobDone);
        EXPECT_FALSE(versions.versions.at("vault").empty());
        EXPECT_EQ(versions.versions.count("installed"), kind == UpdateKind::BIOS ? 1u : 0u);
    }
    // The server's log must show no catalog request after the No answers.
    EXPECT_FALSE(Contains(nvx::test::ReadFile(httpLog), "catalog")) << "the web was asked after a No";

    ScriptedQuestions online;
    // With Yes, the package check reaches the server and fills web and web_size.
    online.answers = {{QuestionId::CheckTheWeb, Answer::Yes}};
    const FlowOutcome checked = VersionInfo(backend, online, events, UpdateKind::Package);
    EXPECT_EQ(checked.code, kJobDone) << checked.text;
    EXPECT_EQ(checked.versions.at("web"), "4.3.0");
    EXPECT_FALSE(checked.versions.at("web_size").empty());
}

}  // namespace
}  // namespace nvxwin::usecases::flows
