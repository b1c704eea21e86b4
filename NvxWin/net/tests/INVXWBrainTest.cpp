// The wrapper's reading of the engine's answers, against a scripted fake engine program: every
// status and text layout, the engine paths and their checks, the installer command, cancel, and
// an engine that dies or is missing.
#include "nvxwin/net/INVXWBrain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "nvx/system/EventPump.h"
#include "nvx/system/Paths.h"
#include "nvxwin/net/SynapseEngine.h"
#include "nvxwin/net/testing/EngineWorlds.h"

using nvx::test::ScopedEnv;
using nvx::test::TempDir;
using nvxwin::INVXWBrain;
namespace fs = std::filesystem;

namespace {

class FakeEngine : public ::testing::Test, protected nvxwin::testing::ScriptedEngine {
protected:
    // A fetched copy in a sub-folder of the engine folder, as the real engine leaves it.
    fs::path FetchedCopy(const fs::path& folder, const std::string& name) const {
        // The copy is a whole folder holding Synapse and one other file, so removing it means
        // removing the folder, not just the program.
        fs::create_directories(folder / name);
        nvx::test::WriteFile(folder / name / "Synapse", "new engine");
        nvx::test::WriteFile(folder / name / "notes.txt", "x");
        return folder / name;
    }

    std::string Bin() const { return bin.path().string(); }

    // With this locale sizes use "," for groups and "." for decimals; SizeInTheUsersNumberFormat
    // overrides it.
    ScopedEnv locale{"LC_ALL", "en_US.UTF-8"};
};

}  // namespace

TEST_F(FakeEngine, CheckAnswers) {
    // Answers read "finished <status> <text>". For status 0 the text before the first ">" is the
    // version, with %20 turned into a space. A number after it is divided by 1024 and shown with
    // two decimals: 1536 gives 1.50, and 1234567890 gives 1205632.705, shown as 1,205,632.71. Zero
    // stays "0", and text that is not a number, such as "12abc" or "2048>9", is kept as it is.
    // Status 2 becomes code -100. Status 1 without a ">" becomes -1 with "Invalid Brain path". A
    // status that is not a number becomes -1 with the text quoted.
    const struct {
        const char* answer;
        bool updated;
        int32_t code;
        const char* version;
        const char* size;
        const char* description;
    } cases[] = {
        {"finished 0 QX.M1.14>2048", false, 0, "QX.M1.14", "2.00", ""},
        {"finished 0 QX.M1.14>1536", false, 0, "QX.M1.14", "1.50", ""},
        {"finished 0 QX.M1.14>1234567890", false, 0, "QX.M1.14", "1,205,632.71", ""},
        {"finished 0 QX.M1.14>0", false, 0, "QX.M1.14", "0", ""},
        {"finished 0 QX.M1.14>", false, 0, "QX.M1.14", "", ""},
        {"finished 0 QX.M1.14>12abc", false, 0, "QX.M1.14", "12abc", ""},
        {"finished 0 4.2%20SP1>2048>9", false, 0, "4.2 SP1", "2048>9", ""},
        {"finished 0 QX.M1.14", false, 0, "QX.M1.14", "", ""},
        {"finished 2 ", false, -100, "", "", ""},
        {"finished -1 Cannot%20reach%20the%20update%20server", false, -1, "", "",
         "Cannot reach the update server"},
        {"finished 1 no-arrow-here", false, -1, "", "", "Invalid Brain path"},
        {"finished -2 Aborted", false, -2, "", "", ""},
        {"finished 7 whatever", false, 7, "", "", ""},
        {"finished x7 whatever", false, -1, "", "",
         "The search engine answered with an unreadable status: x7"},
    };
    for (const auto& c : cases) {
        Answers({c.answer});
        INVXWBrain brain;
        int32_t pkgType = 0;
        EXPECT_EQ(brain.NeedsUpdate(pkgType), c.updated) << c.answer;
        EXPECT_EQ(brain.ErrorCode(), c.code) << c.answer;
        EXPECT_EQ(brain.WebVersion(), c.version) << c.answer;
        EXPECT_EQ(brain.WebVersionSize(), c.size) << c.answer;
        EXPECT_EQ(brain.ErrorDescription(), c.description) << c.answer;
    }
    // The package type reaches the engine twice: first as MakeQuery 0, then inside StartSearch.
    EXPECT_NE(Log().find("MakeQuery 0\nStartSearch package-type=0\n"), std::string::npos);
}

// The four answers are used in order by the check and the three searches that follow.
TEST_F(FakeEngine, ResultsStayUntilTheNextAnswerOverwritesThem) {
    Answers({"finished 0 V1>2048", "finished 0 V2", "finished -1 broken", "finished 0 V3>4096"});
    INVXWBrain brain;
    int32_t pkgType = 1;
    brain.NeedsUpdate(pkgType);
    EXPECT_TRUE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.WebVersion(), "V2");
    EXPECT_EQ(brain.WebVersionSize(), "2.00");  // an answer without a size keeps the last one
    EXPECT_FALSE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.ErrorDescription(), "broken");
    // The code returns to 0 on this success, but the description still holds "broken".
    EXPECT_TRUE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.ErrorDescription(), "broken");  // a success does not clear the last error text
    EXPECT_EQ(brain.WebVersionSize(), "4.00");
    // Assigning these leaves the values read from the engine in place, whereas PackageType below
    // reads back what was set.
    brain.ErrorCode(5);
    brain.WebVersion("assigned");
    EXPECT_EQ(brain.ErrorCode(), 0);
    EXPECT_EQ(brain.WebVersion(), "V3");
    brain.PackageType(1);
    EXPECT_EQ(brain.PackageType(), 1);
}

TEST_F(FakeEngine, SizeInTheUsersNumberFormat) {
    ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    Answers({"finished 0 V>2048000"});
    INVXWBrain brain;
    int32_t pkgType = 0;
    brain.NeedsUpdate(pkgType);
    // 2048000 / 1024 = 2000, grouped with "." and given decimals with "," as German formatting
    // does.
    EXPECT_EQ(brain.WebVersionSize(), "2.000,00");
}

TEST_F(FakeEngine, ANewerEngineCopyBelowTheEngineFolder) {
    FetchedCopy(bin.path(), "synapse-update.ab12");
    // Status 1 with "<folder>>name" reports a newer engine copy in folder/name. The check then
    // returns true with code 0, and the two paths are built from the folder and the name.
    Answers({"finished 1 " + Bin() + ">synapse-update.ab12"});
    INVXWBrain brain;
    int32_t pkgType = 0;
    EXPECT_TRUE(brain.NeedsUpdate(pkgType));
    EXPECT_EQ(brain.ErrorCode(), 0);
    EXPECT_EQ(brain.BrainPath(), Bin() + "/Synapse");
    EXPECT_EQ(brain.NewBrainPath(), Bin() + "/synapse-update.ab12/Synapse");
}

TEST_F(FakeEngine, EnginePathsOutsideItsFolderAreRefused) {
    TempDir elsewhere;
    FetchedCopy(elsewhere.path(), "copy");
    FetchedCopy(bin.path(), "good");
    fs::create_directory_symlink(elsewhere.path() / "copy", bin.path() / "link");
    fs::create_directories(bin.path() / "linked-program");
    fs::create_symlink(elsewhere.path() / "copy" / "Synapse", bin.path() / "linked-program" / "Synapse");
    // Each reported location leaves the engine folder, goes through "..", reaches a link, names
    // nothing, or names an empty sub-folder. Each one is refused with code -1, and no new program
    // path is kept.
    const std::string cases[] = {
        elsewhere.path().string() + ">copy",                        // another folder
        Bin() + "/../" + bin.path().filename().string() + ">good",  // ".." in the folder
        Bin() + ">../" + elsewhere.path().filename().string(),      // out of the folder
        Bin() + ">good/../good",
        Bin() + ">link",            // a link to a folder elsewhere
        Bin() + ">linked-program",  // the program is a link
        Bin() + ">missing",
        Bin() + ">",
    };
    const std::string before = nvx::test::ReadFile(elsewhere.path() / "copy" / "Synapse");
    for (const auto& reported : cases) {
        Answers({"finished 1 " + reported});
        INVXWBrain brain;
        int32_t pkgType = 0;
        EXPECT_FALSE(brain.NeedsUpdate(pkgType)) << reported;
        EXPECT_EQ(brain.ErrorCode(), -1) << reported;
        EXPECT_NE(brain.ErrorDescription().find("The search engine"), std::string::npos)
            << brain.ErrorDescription();
        EXPECT_EQ(brain.NewBrainPath(), "") << reported;
    }
    // The refusals did not touch the copy outside the engine folder.
    EXPECT_EQ(nvx::test::ReadFile(elsewhere.path() / "copy" / "Synapse"), before);
}

TEST_F(FakeEngine, ARepeatedSelfUpdateDuringTheSearchRemovesTheFetchedCopy) {
    const fs::path copy = FetchedCopy(bin.path(), "synapse-update.cd34");
    TempDir elsewhere;
    const fs::path foreign = FetchedCopy(elsewhere.path(), "copy");
    Answers({"finished 1 " + Bin() + ">synapse-update.cd34", "finished 1 no-arrow",
             "finished 1 " + elsewhere.path().string() + ">copy"});
    INVXWBrain brain;
    int32_t pkgType = 0;
    // A status 1 answer during a search rather than a check counts as a cycle, code 1. The fetched
    // copy inside the engine folder is deleted, while the engine itself stays.
    EXPECT_FALSE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.ErrorCode(), 1);
    EXPECT_EQ(brain.ErrorDescription(), "Auto update cyclic");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(bin.path() / "Synapse"));

    EXPECT_FALSE(brain.Search(false, pkgType));  // without ">" nothing is removed
    EXPECT_EQ(brain.ErrorCode(), 1);
    EXPECT_EQ(brain.ErrorDescription(), "Auto update cyclic");

    // A copy outside the engine folder yields the path error, code -1, instead of the cycle, and
    // it is left on disk.
    EXPECT_FALSE(brain.Search(false, pkgType));  // a folder elsewhere is never removed
    EXPECT_EQ(brain.ErrorCode(), -1);
    EXPECT_TRUE(fs::exists(foreign / "Synapse"));
}

TEST_F(FakeEngine, ASearchAfterTheCheckUsesItsResult) {
    // The script is empty: with true as the first argument Search sends no StartSearch and reports
    // only 100 percent.
    Answers({});
    INVXWBrain brain;
    std::vector<int32_t> progress;
    brain.progress = [&](int32_t percent) { progress.push_back(percent); };
    int32_t pkgType = 0;
    EXPECT_TRUE(brain.Search(true, pkgType));
    EXPECT_EQ(progress, std::vector<int32_t>{100});
    brain.UnloadSynapse();
    EXPECT_EQ(Log().find("StartSearch"), std::string::npos);
}

TEST_F(FakeEngine, DownloadAnswersAndTheInstallerCheck) {
    // The engine stages in a private folder of the temporary folder, here one with a space.
    const fs::path temp = work.path() / "my temp";
    fs::create_directory(temp);
    // The engine's staging folder is looked for under TMPDIR; this one holds a space, so the
    // engine sends it as %20 inside quotes.
    ScopedEnv tmpdir("TMPDIR", temp.string());
    std::string pattern = (temp / "nvx-package.XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::string staged = pattern, escaped = "\"" + work.path().string() + "/my%20temp/" +
                                                  fs::path(staged).filename().string() + "\"";
    const fs::path home = work.path() / "home";
    fs::create_directory(home);
    // The folder is private (0700) but not inside the temporary folder, and its answer is refused.
    fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);

    const std::string installer = Bin() + "/nvx-install-package";
    // In order: a good installer line, a BIOS image with no line, then seven refused lines
    // (another program, a misspelt installer, a redirection, an unclosed quote, a folder outside
    // temp, no argument, two arguments). They are followed by status 2 and status 1.
    Answers({"finished 0 " + installer + "%20" + escaped, "finished 0 ", "finished 0 /bin/sh%20-c%20evil",
             "finished 0 " + installer + "X%20/tmp/p", "finished 0 " + installer + "%20/tmp/p>/etc/passwd",
             "finished 0 " + installer + "%20\"/tmp/p", "finished 0 " + installer + "%20" + home.string(),
             "finished 0 " + installer, "finished 0 " + installer + "%20" + escaped + "%20" + escaped,
             "finished 2 ", "finished 1 " + Bin() + ">x"});
    INVXWBrain brain;
    EXPECT_TRUE(brain.Download()) << brain.ErrorDescription();
    // The %20 is decoded and the staged folder is given back in quotes, because its path holds a
    // space.
    EXPECT_EQ(brain.NvxUpdateCommandLine(), installer + " \"" + staged + "\"");
    EXPECT_TRUE(brain.Download());  // a BIOS image: nothing to run
    EXPECT_EQ(brain.NvxUpdateCommandLine(), "");
    // Set by hand so the loop can show that a refused line leaves the previous command line
    // unchanged.
    brain.NvxUpdateCommandLine("kept");
    for (int refused = 0; refused < 7; ++refused) {
        EXPECT_FALSE(brain.Download());
        EXPECT_EQ(brain.ErrorCode(), -1);
        EXPECT_NE(brain.ErrorDescription().find("installer"), std::string::npos) << brain.ErrorDescription();
        EXPECT_EQ(brain.NvxUpdateCommandLine(), "kept");
    }
    EXPECT_FALSE(brain.Download());
    EXPECT_EQ(brain.ErrorCode(), -100);
    EXPECT_FALSE(brain.Download());  // status 1 during a download: nothing more
    EXPECT_EQ(brain.ErrorCode(), 1);
}

TEST_F(FakeEngine, CancelAbortsTheEngineAndWaitsForItsAnswer) {
    Answers({"SILENT"});
    INVXWBrain brain;
    int asked = 0;
    // The wait asks QueryAction on each pass; the third answer asks to cancel the silent engine.
    brain.QueryAction = [&](bool& cancel) { cancel = ++asked >= 3; };
    int32_t pkgType = 1;
    EXPECT_FALSE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.ErrorCode(), -2);
    EXPECT_GE(asked, 3);
    // Cancelling sends Abort to the engine and ends the search with code -2.
    EXPECT_NE(Log().find("Abort"), std::string::npos);
}

TEST_F(FakeEngine, WaitsBlockInsteadOfSpinning) {
    Answers({"SLOW finished 0 V>1024"});
    int pumped = 0;
    // The hook stands in for the program's event loop; counting its calls shows each waiting pass
    // hands control to it.
    nvx::sys::SetEventPump([&](nvx::sys::Milliseconds) { ++pumped; });
    INVXWBrain brain;
    int passes = 0;
    std::vector<int32_t> progress;
    brain.QueryAction = [&](bool&) { ++passes; };
    brain.progress = [&](int32_t percent) { progress.push_back(percent); };
    int32_t pkgType = 0;
    EXPECT_TRUE(brain.Search(false, pkgType));
    nvx::sys::SetEventPump(nullptr);
    // 0.3 s of engine work at about 20 ms a pass; a spinning loop would make thousands.
    EXPECT_GT(passes, 3);
    EXPECT_LT(passes, 100);
    EXPECT_GE(pumped, passes);  // every pass yields to the program's own events
    // The scripted engine reports 50 once, and that is all the search passes on; it adds no 100 of
    // its own, unlike the search at 491.
    EXPECT_EQ(progress, std::vector<int32_t>{50});
}

TEST_F(FakeEngine, AnEngineThatEndsOrIsMissingIsAnError) {
    Answers({"EXIT"});
    {
        INVXWBrain brain;
        int32_t pkgType = 0;
        EXPECT_FALSE(brain.Search(false, pkgType));
        EXPECT_EQ(brain.ErrorCode(), -1);
        EXPECT_EQ(brain.ErrorDescription(), "The search engine ended before it answered");
        // A later download on the same wrapper fails with code -1 as well.
        EXPECT_FALSE(brain.Download());
        EXPECT_EQ(brain.ErrorCode(), -1);
    }
    fs::remove(bin.path() / "Synapse");
    INVXWBrain brain;
    int32_t pkgType = 0;
    EXPECT_FALSE(brain.NeedsUpdate(pkgType));
    EXPECT_EQ(brain.ErrorCode(), -1);
    // Comparing with rfind at position 0 checks only the start of the text, which goes on with
    // details from the failed start.
    EXPECT_EQ(brain.ErrorDescription().rfind("Cannot start the search engine " + Bin() + "/Synapse", 0), 0u)
        << brain.ErrorDescription();
}

TEST_F(FakeEngine, AnEngineThatRefusesOrStaysSilentEndsTheWait) {
    Answers({"error Malformed%20command%20line", "SILENT"});
    // Lowers the silence limit to one second, so the second, silent answer ends the wait quickly.
    ScopedEnv silence("NVX_ENGINE_SILENCE_SECONDS", "1");
    INVXWBrain brain;
    bool cancelAsked = false;
    brain.QueryAction = [&](bool&) { cancelAsked = true; };
    int32_t pkgType = 0;
    EXPECT_FALSE(brain.Search(false, pkgType));
    EXPECT_EQ(brain.ErrorCode(), -1);
    // An "error" answer from the engine is decoded from %20 and reported as a refused command,
    // code -1.
    EXPECT_EQ(brain.ErrorDescription(), "The search engine refused the command: Malformed command line");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(brain.Download());
    EXPECT_EQ(brain.ErrorCode(), -1);
    EXPECT_EQ(brain.ErrorDescription(), "The search engine has not answered for 1 seconds");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(cancelAsked);  // the wait stayed cancellable meanwhile
}

// The real engine answers a command line longer than the protocol allows with its error, and
// goes on taking commands.
TEST(RealEngineProgram, AnswersAnOverLongCommandLineWithAnError) {
    std::string error;
    // This runs the built engine from the program folder, not the scripted one.
    auto engine = nvxwin::SynapseEngine::Start(nvx::sys::ProgramFolder() + "/Synapse", error);
    ASSERT_TRUE(engine) << error;
    ASSERT_TRUE(engine->Send({"StartSearch", {std::string(100000, 'x')}}));
    ASSERT_TRUE(engine->Send({"MakeQuery", {"1"}}));
    std::vector<nvx::synapse::Message> answers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Stops after two answers or 20 seconds, or when Poll returns false.
    while (answers.size() < 2 && std::chrono::steady_clock::now() < deadline &&
           engine->Poll(std::chrono::milliseconds(100),
                        [&](const nvx::synapse::Message& m) { answers.push_back(m); })) {
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], (nvx::synapse::Message{"error", {"Malformed command line"}}));
    // The engine still answers the MakeQuery sent after the rejected line, so it went on reading
    // commands.
    EXPECT_EQ(answers[1], (nvx::synapse::Message{"query", {"package-type=1"}}));
}
