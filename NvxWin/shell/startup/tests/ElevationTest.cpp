// Elevation through pkexec, with a fake pkexec on PATH that behaves like the real one: it runs the
// program with pkexec's own environment (PKEXEC_UID, the display kept for an allow_gui action,
// nothing else of the caller's) and answers 126 or 127 when authentication fails.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "nvxwin/startup/CommandWords.h"
#include "nvxwin/startup/Elevation.h"
#include "nvxwin/startup/modMain.h"
#include "nvxwin/testing/ShellWorld.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

// `bin` is first on PATH, so the fake pkexec and xhost are found before any real ones. Wayland is
// unset, so a run is X11 unless a test sets it. DISPLAY ':7' lets the test check that it is passed
// on. NVX_VAULT is a caller setting that must not reach root. `bin` is declared before `path`,
// which uses it.
struct ElevationTest : testing::ShellWorld {
    fs::path bin = dir / "bin";
    fs::path events = dir / "events.log";
    nvx::test::ScopedEnv path{"PATH", bin.string() + ":" + std::getenv("PATH")};
    nvx::test::ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
    nvx::test::ScopedEnv display{"DISPLAY", ":7"};
    nvx::test::ScopedEnv vaultSetting{"NVX_VAULT", "/caller/vault"};

    ElevationTest() {
        fs::create_directories(bin);
        // The fake xhost only appends its command line to the events log, so tests can check when
        // access is granted and taken back.
        Script(bin / "xhost", "echo \"xhost $*\" >>'" + events.string() + "'\n");
    }
    // An empty provider puts ElevateThroughPolkit() back on CurrentElevationContext for later
    // tests.
    ~ElevationTest() override { SetElevationContextProvider({}); }

    static void Script(const fs::path& file, const std::string& body) {
        std::ofstream(file) << "#!/bin/sh\n" << body;
        // owner_all replaces the mode, which makes the script executable by its owner.
        fs::permissions(file, fs::perms::owner_all);
    }
    // pkexec that fails authentication with `failure`, or (0) runs the program as the real one does.
    void FakePkexec(int failure = 0) {
        // Every call is logged first, as 'pkexec' and its arguments, whether or not it then fails.
        std::string body = "echo \"pkexec $*\" >>'" + events.string() + "'\n";
        // A nonzero `failure` ends the script with that code. Otherwise, env -i drops the caller's
        // environment, keeps DISPLAY and XAUTHORITY only when they are set and not empty, and sets
        // PKEXEC_UID to the caller's uid.
        if (failure)
            body += "exit " + std::to_string(failure) + "\n";
        else
            body +=
                "exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root LOGNAME=root "
                "PKEXEC_UID=$(id -u) ${DISPLAY:+DISPLAY=$DISPLAY} ${XAUTHORITY:+XAUTHORITY=$XAUTHORITY} "
                "\"$@\"\n";
        Script(bin / "pkexec", body);
    }
    // The program pkexec runs: it writes its arguments, one a line, and its environment.
    fs::path Program(int exitCode = 0) {
        const fs::path program = dir / "NvxWin";
        // Writes `args` (an empty file when there are no arguments) and `env`, and appends 'run'
        // to the events log. Each call rewrites the same script, so the last call sets its exit
        // code.
        Script(program, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >'" + (dir / "args").string() +
                            "'\nenv >'" + (dir / "env").string() + "'\necho run >>'" + events.string() +
                            "'\nexit " + std::to_string(exitCode) + "\n");
        return program;
    }
    // This is the one context that asks for elevation: not root, may administer, not the rerun. It
    // also writes the program script with exit code 0.
    ElevationContext User(std::vector<std::string> arguments = {}) {
        ElevationContext context;
        context.mayAdminister = true;
        context.program = Program().string();
        context.arguments = std::move(arguments);
        return context;
    }
    // A missing file reads as no lines.
    std::vector<std::string> Lines(const fs::path& file) {
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(ElevationTest, RunsItselfAgainWithItsOwnWordsAndPkexecsEnvironment) {
    FakePkexec();
    // The lowercase word passes through as given; pkexec runs the program path followed by it, and
    // then the program runs.
    EXPECT_EQ(ElevateThroughPolkit(User({"viewst"})), Elevation::Ran);
    EXPECT_EQ(Lines(dir / "args"), std::vector<std::string>{"viewst"});
    const auto env = Lines(dir / "env");
    auto has = [&](const std::string& line) { return std::find(env.begin(), env.end(), line) != env.end(); };
    // PKEXEC_UID is the caller's uid, as the fake pkexec's `id -u` gives it.
    EXPECT_TRUE(has("PKEXEC_UID=" + std::to_string(::getuid())));
    EXPECT_TRUE(has("DISPLAY=:7"));
    EXPECT_FALSE(has("NVX_VAULT=/caller/vault"));  // the caller's settings never reach root
    EXPECT_EQ(Lines(events),
              (std::vector<std::string>{"pkexec " + (dir / "NvxWin").string() + " viewst", "run"}));
}

// Qt's options load code (-platformpluginpath with -platform, -plugin) or read files (-stylesheet):
// root's run never gets them, nor any other word that is not the program's own.
TEST_F(ElevationTest, RootsRunGetsNoQtOptionNorAnyOtherWord) {
    FakePkexec();
    const std::vector<std::vector<std::string>> given{
        {"-platformpluginpath", (dir / "plugins").string(), "-platform", "evil"},
        {"VIEWST", "-plugin", "evil"},
        {"-stylesheet", "/root/.ssh/id_rsa"},
        {"VIEWST", "two words", "it's \"quoted\" > _nvxw.$$$"},
    };
    // Each case, even 'VIEWST' next to other words, leaves root's run with no arguments;
    // arguments[0] labels a failing case.
    for (const auto& arguments : given) {
        fs::remove(dir / "args");
        EXPECT_EQ(ElevateThroughPolkit(User(arguments)), Elevation::Ran);
        EXPECT_EQ(Lines(dir / "args"), std::vector<std::string>{}) << arguments[0];
    }
}

TEST(CommandWords, AUsersRunKeepsItsArgumentsARunWithRootRightsOnlyItsOwnWords) {
    std::vector<std::string> given{"NvxWin", "-platform", "offscreen", "VIEWST"};
    std::vector<char*> argv;
    for (auto& word : given) argv.push_back(word.data());
    std::vector<std::string> storage;
    const auto user = ApplicationArguments(static_cast<int>(argv.size()), argv.data(), false, storage);
    // A user's run gets argv back unchanged, Qt options included.
    EXPECT_EQ(user, argv);
    const auto root = ApplicationArguments(static_cast<int>(argv.size()), argv.data(), true, storage);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_STREQ(root[0], "NvxWin");
    // With only the name and 'VIEWST' standing alone, both words are kept.
    const auto viewer = ApplicationArguments(2, std::vector<char*>{argv[0], argv[3]}.data(), true, storage);
    ASSERT_EQ(viewer.size(), 2u);
    EXPECT_STREQ(viewer[1], "VIEWST");
}

TEST_F(ElevationTest, TheUsersXCookieReachesTheElevatedRun) {
    FakePkexec();
    nvx::test::ScopedEnv home{"HOME", dir.path().string()};
    // XAUTHORITY is unset, yet the elevated run must get XAUTHORITY naming the .Xauthority in
    // HOME. The fake pkexec passes it on only when it is set in pkexec's own environment.
    nvx::test::ScopedEnv cookie{"XAUTHORITY", std::nullopt};
    dir.write(".Xauthority", "cookie");
    EXPECT_EQ(ElevateThroughPolkit(User()), Elevation::Ran);
    const auto env = Lines(dir / "env");
    EXPECT_NE(std::find(env.begin(), env.end(), "XAUTHORITY=" + (dir / ".Xauthority").string()), env.end());
}

TEST_F(ElevationTest, OnlyAUserWhoMayAdministerAndIsNotRootYetIsAsked) {
    FakePkexec();
    struct Case {
        bool root, mayAdminister, rerun;
    };
    // Covers root, a user who may not administer, and the run pkexec started. None of them is
    // elevated, and no events file appears, so neither pkexec nor xhost ran.
    for (const Case c : {Case{true, true, false}, Case{false, false, false}, Case{false, true, true}}) {
        auto context = User();
        context.root = c.root;
        context.mayAdminister = c.mayAdminister;
        context.rerun = c.rerun;
        EXPECT_EQ(ElevateThroughPolkit(context), Elevation::NotNeeded);
    }
    EXPECT_FALSE(fs::exists(events));
}

TEST_F(ElevationTest, FailedAuthenticationOrNoPkexecIsARefusal) {
    // Exit codes 126 and 127 from pkexec both count as a refusal.
    for (int failure : {126, 127}) {
        FakePkexec(failure);
        EXPECT_EQ(ElevateThroughPolkit(User()), Elevation::Refused) << failure;
    }
    fs::remove(bin / "pkexec");
    // PATH now holds only `bin`, where no pkexec is left.
    nvx::test::ScopedEnv noPkexec{"PATH", bin.string()};
    std::string reason;
    EXPECT_EQ(ElevateThroughPolkit(User(), &reason), Elevation::Refused);
    EXPECT_EQ(reason,
              "pkexec, which asks for the administrator's password, cannot be started: install the package "
              "pkexec.");
    // The program never ran, so it wrote no `args`.
    EXPECT_FALSE(fs::exists(dir / "args"));
}

TEST_F(ElevationTest, AProgramThatFailsOnItsOwnIsNotARefusal) {
    FakePkexec();
    auto context = User();
    // Program(3) rewrites the script to exit 3; the program's own failure still counts as Ran.
    context.program = Program(3).string();
    EXPECT_EQ(ElevateThroughPolkit(context), Elevation::Ran);
}

TEST_F(ElevationTest, UnderWaylandRootMayUseXWaylandForThatRunOnly) {
    FakePkexec();
    {
        nvx::test::ScopedEnv session{"WAYLAND_DISPLAY", "wayland-0"};
        EXPECT_EQ(ElevateThroughPolkit(User()), Elevation::Ran);
    }
    const auto pkexec = "pkexec " + (dir / "NvxWin").string();
    // Access is granted just before pkexec and taken back after the run.
    EXPECT_EQ(Lines(events), (std::vector<std::string>{"xhost +si:localuser:root", pkexec, "run",
                                                       "xhost -si:localuser:root"}));

    fs::remove(events);
    FakePkexec(126);
    {
        nvx::test::ScopedEnv session{"WAYLAND_DISPLAY", "wayland-0"};
        EXPECT_EQ(ElevateThroughPolkit(User()), Elevation::Refused);
    }
    EXPECT_EQ(Lines(events).back(), "xhost -si:localuser:root");  // taken back after a refusal too

    fs::remove(events);
    // WAYLAND_DISPLAY is unset again here, and pkexec still answers 126.
    EXPECT_EQ(ElevateThroughPolkit(User()), Elevation::Refused);  // X11: xhost is left alone
    EXPECT_EQ(Lines(events), std::vector<std::string>{pkexec});
}

TEST_F(ElevationTest, StartUpShowsTheRightsRefusalWhenAuthenticationFails) {
    DemoVault();
    FakePkexec(126);
    // Start-up takes this context, with the word 'VIEWST', from the provider.
    SetElevationContextProvider([this] { return User({"VIEWST"}); });
    EXPECT_EQ(Main("VIEWST"), nullptr);
    // Exactly one box appears: the rights refusal followed by pkexec's reason.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].prompt,
              "In order to execute this application, you must log in with administrative privileges on this "
              "computer.\r\n\r\nThe administrator's password was not given: authentication was cancelled or "
              "refused (pkexec exit 126).");
    EXPECT_EQ(ui->messages[0].title, "Error");
    EXPECT_EQ(ui->messages[0].style, ui::vbCritical);

    // Authenticated: the elevated run was the program; this one ends without a word.
    ui->messages.clear();
    FakePkexec();
    EXPECT_EQ(Main("VIEWST"), nullptr);
    EXPECT_TRUE(ui->messages.empty());
    // The elevated run got the word as given.
    EXPECT_EQ(Lines(dir / "args"), std::vector<std::string>{"VIEWST"});
    // Releases what start-up kept for the run.
    EndMain();
}

}  // namespace
}  // namespace nvxwin
