// The windows run as the user on the real service: a private system bus with the package's policy,
// the polkit mock, the real nvxd, engine and Vault; the program's start-up and windows run as
// nobody (uid 65534) in nvxwin-window-probe, offscreen, their boxes answered by the scripted UI.
#include <signal.h>
#include <sys/stat.h>

#include "ServiceWorld.h"
#include "nvxservice/BusNames.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/AnsiText.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;
using nvxservice::testing::Child;

const std::vector<std::string> kAllActions = {nvxservice::kActionRead, nvxservice::kActionModify,
                                              nvxservice::kActionSend, nvxservice::kActionUpdate};

struct WindowOnTheService : nvxservice::testing::ServiceWorld {
    fs::path home;

    void SetUp() override {
        StartBus();
        // The user's own folders: the home, the session's runtime folder, the temporary folder.
        home = busFolder / "home";
        for (const char* folder : {"", "run", "tmp", "Documents"}) {
            fs::create_directories(home / folder);
            ASSERT_EQ(::chown((home / folder).c_str(), 65534, 65534), 0);
        }
        ::chmod((home / "run").c_str(), 0700);
        // The settings file as the package installs it: readable by every user.
        fs::copy_file(world / "platform.ini", home / "platform.ini");
        ::chmod((home / "platform.ini").c_str(), 0644);
    }

    struct Run {
        int exitCode = -1;
        nlohmann::json out;
        std::string err;
    };
    // The probe as nobody, started in a process group of its own (as a terminal starts a
    // program); `extraEnv` replaces variables of the same name.
    std::unique_ptr<Child> StartProbe(const std::vector<std::string>& args,
                                      const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> argv = {"/usr/bin/setsid", "/usr/bin/setpriv",
                                         "--reuid=65534",   "--regid=65534",
                                         "--clear-groups",  (bin / "nvxwin-window-probe").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto env = BusEnvironment();
        std::vector<std::string> mine = {"HOME=" + home.string(),
                                         "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                         "TMPDIR=" + (home / "tmp").string(),
                                         "QT_QPA_PLATFORM=offscreen",
                                         "NVX_PLATFORM_INI=" + (home / "platform.ini").string(),
                                         "LC_ALL=",
                                         "LANG=C.UTF-8"};
        mine.insert(mine.end(), extraEnv.begin(), extraEnv.end());
        for (const std::string& variable : mine) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            if (variable.back() != '=')
                env.push_back(variable);
        }
        return std::make_unique<Child>(argv, env, busFolder / "probe.out", busFolder / "probe.err", home);
    }
    Run Probe(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
        Run run;
        run.exitCode = StartProbe(args, extraEnv)->Wait();
        const std::string out = nvx::test::ReadFile(busFolder / "probe.out");
        run.out = out.empty() ? nlohmann::json() : nlohmann::json::parse(out);
        run.err = nvx::test::ReadFile(busFolder / "probe.err");
        return run;
    }
    std::string Ticket() const { return nvx::test::ReadFile(vault / "qmsuppt.txt"); }
};

TEST_F(WindowOnTheService, AUsersWindowShowsTheTicketThroughTheService) {
    Grant(kAllActions);
    const Run run = Probe({"start"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out["uid"], 65534);
    EXPECT_EQ(run.out["messages"], nlohmann::json::array());
    EXPECT_EQ(run.out["viewer"], FromLatin1(Ticket()));
}

// polkit said no (or its dialog was cancelled): the rights message in the user's language, which
// pkexec used to drop, and an exit code a launcher can tell from a quiet end.
TEST_F(WindowOnTheService, ARefusedStartSaysSoInTheUsersLanguageAndExitsNonZero) {
    Grant({});
    const Run run = Probe({"start"}, {"LANG=de_DE.UTF-8"});
    EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
    SetLanguageIndex(kGerman);
    const std::string rights = LoadText(txt::kMsgMustBeAdministrator);
    const std::string title = LoadText(txt::kTitleError);
    SetLanguageIndex(kEnglish);
    ASSERT_EQ(run.out["messages"].size(), 1u) << run.out;
    EXPECT_EQ(run.out["messages"][0]["prompt"].get<std::string>().rfind(rights, 0), 0u) << run.out;
    EXPECT_EQ(run.out["messages"][0]["title"], title);
    EXPECT_FALSE(run.out.contains("viewer")) << "no window";
}

// Ctrl-C at the terminal while the window waits for polkit (the splash up, its password window
// open): the program ends at once and leaves no work folder behind, and the service, which
// withdraws the question, goes on serving.
TEST_F(WindowOnTheService, CtrlCWhileWaitingForPolkitEndsTheWindowAndNothingElse) {
    Grant(kAllActions);
    nvxservice::testing::HeldPolkit polkit(*this, {nvxservice::kActionRead});
    auto probe = StartProbe({"start"});
    ASSERT_TRUE(nvxservice::testing::WaitFor([&] { return polkit.Holding(); }, std::chrono::seconds(30)));
    ASSERT_EQ(::kill(-probe->pid(), SIGINT), 0);  // the whole group, as the terminal sends it
    EXPECT_EQ(probe->Wait(), 128 + SIGINT) << nvx::test::ReadFile(busFolder / "probe.err");
    EXPECT_TRUE(fs::is_empty(home / "tmp")) << "a work folder was left behind";
    EXPECT_EQ(Client({"status"}, true).exitCode, 0);
}

// Another writer saved the comments after the window read them: OK says so in the user's language
// (the service's reason and the window's question), saves nothing, keeps what the user typed, and
// the other writer's change stands.
TEST_F(WindowOnTheService, AStaleCommentsSaveSaysSoAndLosesNothing) {
    Grant(kAllActions);
    const Run run = Probe({"stale-comments"}, {"LANG=de_DE.UTF-8"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(run.out["messages"].size(), 1u) << run.out;
    SetLanguageIndex(kGerman);
    const std::string expected =
        LoadText(txt::kMsgTicketChangedSinceRead) + "\r\n\r\n" + LoadText(txt::kMsgShowWhatIsSavedNow);
    SetLanguageIndex(kEnglish);
    EXPECT_EQ(run.out["messages"][0]["prompt"], expected) << run.out;
    EXPECT_EQ(run.out["visible"], true);
    EXPECT_EQ(run.out["symptom"], "typed in the window");
    EXPECT_NE(Ticket().find("saved by another writer"), std::string::npos);
    EXPECT_EQ(Ticket().find("typed in the window"), std::string::npos);
}

// Save As as the user: the copy is the user's own file, and links planted at the final name and
// at names a temporary might take (the old fixed one among them) are replaced or left alone,
// never written through.
TEST_F(WindowOnTheService, SaveAsWritesTheUsersOwnFileThroughNoPlantedLink) {
    Grant(kAllActions);
    const fs::path victim = busFolder / "victim";
    nvx::test::WriteFile(victim, "precious");
    ::chmod(victim.c_str(), 0666);  // a write through a link would succeed
    const fs::path target = home / "Documents" / "QMSuppT.txt";
    fs::create_symlink(victim, target);
    const std::vector<std::string> temporaries = {".part", ".tmp.AAAAAA", ".tmp.XXXXXX", ".tmp.aaaaaa"};
    for (const std::string& suffix : temporaries) fs::create_symlink(victim, target.string() + suffix);

    const Run run = Probe({"save-as", target.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out["messages"], nlohmann::json::array()) << run.out;
    EXPECT_EQ(nvx::test::ReadFile(victim), "precious");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << "the link was not replaced";
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << "the copy is not the user's";
    EXPECT_EQ(nvx::test::ReadFile(target), Ticket() + "\r\n");
    for (const std::string& suffix : temporaries)
        EXPECT_TRUE(fs::is_symlink(target.string() + suffix)) << suffix;
}

}  // namespace
}  // namespace nvxwin
