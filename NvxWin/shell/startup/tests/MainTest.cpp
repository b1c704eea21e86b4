// Start-up: the single instance per session, the refusals (in the user's language, with their exit
// codes), the splash that stays at least 3 s on an injected clock, the word "VIEWST", and the
// private working folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include "nvx/system/EventPump.h"
#include "nvx/system/Paths.h"
#include "nvx/system/SingleInstance.h"
#include "nvxwin/core/WorkFolder.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmSplash.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/startup/CommandWords.h"
#include "nvxwin/startup/modMain.h"
#include "nvxwin/testing/ShellWorld.h"
#include "nvxwin/testing/UnwritableVault.h"
#include "nvxwin/ui/Timer.h"
#include "nvxwin/usecases/LocalBackend.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

using std::chrono::milliseconds;

// The program's waits run on a manual clock: each pump moves it by the wait asked for.
struct StartupTest : testing::ShellWorld {
    ui::ManualClock clock;
    struct Moment {
        long at;
        bool splash, main;
    };
    std::vector<Moment> moments;

    StartupTest() {
        // Root without a system bus: the windows on the core in this process.
        AllowInProcessBackend([] { return std::make_shared<usecases::LocalBackend>(); });
        nvx::sys::SetEventPump([this](milliseconds wait) {
            clock.Advance(wait);
            QCoreApplication::processEvents();
            moments.push_back(
                {static_cast<long>(clock.Now().count()), Visible("frmSplash"), Visible("frmMain")});
        });
    }
    ~StartupTest() override {
        EndMain();
        AllowInProcessBackend({});
        nvx::sys::SetEventPump({});
    }
    static bool Visible(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return true;
        return false;
    }
    static int Windows() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible();
        return n;
    }
};

TEST_F(StartupTest, TheSplashStaysThreeSecondsThenTheMainWindowShows) {
    DemoVault();
    frmMain* main = Main("");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(Visible("frmSplash"));
    EXPECT_EQ(main->View(), nullptr);
    ASSERT_FALSE(moments.empty());
    EXPECT_TRUE(moments.front().splash) << "the splash is up from the start";
    for (const auto& m : moments) {
        EXPECT_FALSE(m.main) << "main window shown at " << m.at;
        EXPECT_TRUE(m.splash) << m.at;
    }
    EXPECT_GE(clock.Now().count(), frmSplash::kTimerInterval);
    EXPECT_LT(clock.Now().count(), frmSplash::kTimerInterval + 100);
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(main->mnuHelp[1]->isEnabled()) << "the readme was loaded";
}

TEST_F(StartupTest, TheWordViewstOpensTheViewerInAnyCase) {
    DemoVault();
    const std::pair<const char*, bool> cases[] = {{"VIEWST", true},      {"viewst", true},   {"ViewSt", true},
                                                  {"VIEWST now", false}, {" VIEWST", false}, {"", false}};
    for (const auto& [words, opens] : cases) {
        frmMain* main = Main(words);
        ASSERT_NE(main, nullptr) << words;
        EXPECT_EQ(main->View() != nullptr, opens) << words;
        EndMain();
    }
}

TEST_F(StartupTest, ViewstWithoutTicketShowsTheMainWindowOnly) {
    vault.write("config.sys", "[MENU]\r\n");  // a Vault, but no ticket in it
    frmMain* main = Main("VIEWST");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->View(), nullptr);
    EXPECT_FALSE(main->mnuST[1]->isEnabled());
    EXPECT_FALSE(main->mnuHelp[1]->isEnabled()) << "no readme in the Vault";
    EXPECT_TRUE(ui->messages.empty());
}

// One instance per user session: the lock lives in the session's runtime folder. Another session
// (another runtime folder, or another user) starts its own.
TEST_F(StartupTest, ASecondInstanceOfTheSessionDoesNothingAnotherSessionStarts) {
    DemoVault();
    nvx::sys::SingleInstance running("NvxWin");
    ASSERT_FALSE(running.PreviousInstance());
    int exitCode = -1;
    EXPECT_EQ(Main("VIEWST", exitCode), nullptr);
    EXPECT_EQ(exitCode, kStartQuiet);
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(Windows(), 0);
    EXPECT_TRUE(moments.empty()) << "no splash, no wait";

    fs::create_directories(dir / "other-session");
    nvx::test::ScopedEnv otherSession{"XDG_RUNTIME_DIR", (dir / "other-session").string()};
    frmMain* main = Main("", exitCode);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(fs::exists(dir / "other-session" / "NvxWin.lock"));
}

// The program runs as the user, with the user's locale: the refusals speak the user's language
// (pkexec no longer drops it), and a refused start ends with a code a launcher can tell.
TEST_F(StartupTest, RefusalsComeInTheUsersLanguageWithTheirExitCodes) {
    nvx::test::ScopedEnv french{"LANG", "fr_FR.UTF-8"};
    nvx::test::ScopedEnv noVault{"NVX_VAULT", (dir / "no-vault").string()};
    SetLanguageIndex(kFrench);
    const std::string rights = LoadText(txt::kMsgMustBeAdministrator);
    const std::string noPartition = LoadText(txt::kMsgNoUtilityPartition);
    const std::string title = LoadText(txt::kTitleError);
    SetLanguageIndex(kEnglish);
    ASSERT_NE(rights,
              "In order to execute this application, you must log in with administrative privileges on "
              "this computer.");
    struct Case {
        std::int32_t administrator;
        std::string message;
        int exitCode;
    };
    const Case cases[] = {
        // Neither the service on a system bus nor root: no Vault either, yet only the rights message.
        {0, rights + "\r\n\r\nThe service nvxd is not on the system bus", kStartRefused},
        {1, noPartition + "\n", kStartNoPartition},
    };
    for (const auto& c : cases) {
        ui->messages.clear();
        wsp->administrator = c.administrator;
        int exitCode = -1;
        EXPECT_EQ(Main("", exitCode), nullptr);
        EXPECT_EQ(exitCode, c.exitCode);
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].prompt.rfind(c.message, 0), 0u) << ui->messages[0].prompt;
        EXPECT_EQ(ui->messages[0].title, title);
        EXPECT_EQ(ui->messages[0].style, ui::vbCritical);
        EXPECT_EQ(Windows(), 0);
        // The lock goes with the refusal: the next start is not taken for a second instance.
        nvx::sys::SingleInstance next("NvxWin");
        EXPECT_FALSE(next.PreviousInstance());
    }
    // Without the system-support library the user is not taken for root.
    ui->messages.clear();
    nvx::wsp::SetBoundLibrary(nullptr);
    EXPECT_EQ(Main(""), nullptr);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].prompt.rfind(rights, 0), 0u);
}

// The program itself allows no in-process backend: as root without the service it says what is
// missing and fails, touching no Vault.
TEST_F(StartupTest, RootWithoutTheServiceIsToldTheWindowsNeedIt) {
    DemoVault();
    AllowInProcessBackend({});
    int exitCode = -1;
    EXPECT_EQ(Main("", exitCode), nullptr);
    EXPECT_EQ(exitCode, kStartFailed);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(
        ui->messages[0].prompt.rfind("The service nvxd is not on the system bus, and the windows need it", 0),
        0u)
        << ui->messages[0].prompt;
    EXPECT_EQ(Windows(), 0);
}

// The Vault refusal says what is wrong with the folder, so that a read-only Vault or an empty
// mount point is not taken for a machine without a utility partition.
TEST_F(StartupTest, AVaultThatCannotBeUsedIsRefusedWithTheReason) {
    const std::string refusal = LoadText(txt::kMsgNoUtilityPartition) + "\n";
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> prepare;
        const char* reason;  // null: accepted
    };
    const Case cases[] = {
        {"missing", [&] { return std::shared_ptr<void>(nullptr, [&](void*) {}); },
         "No such file or directory"},
        {"empty folder",
         [&] {
             fs::create_directories(vault.path());
             vault.write("readme.txt", "not a Vault file that counts");
             return nullptr;
         },
         "holds none of the Vault's files"},
        {"read-only",
         [&]() -> std::shared_ptr<void> {
             vault.write("qmsuppt.txt", "ticket");
             return testing::MakeUnwritable(vault.path(), testing::UnwritableVault::ReadOnly);
         },
         "is read-only"},
        {"one Vault file, in any case",
         [&] {
             vault.write("Config.SYS", "[MENU]\r\n");
             return nullptr;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(vault.path());
        if (std::string(c.name) != "missing")
            fs::create_directories(vault.path());
        const auto prepared = c.prepare();
        if (std::string(c.name) == "read-only" && !prepared)
            continue;  // root without mount rights: a folder's mode does not stop it
        ui->messages.clear();
        int exitCode = -1;
        frmMain* main = Main("", exitCode);
        if (!c.reason) {
            EXPECT_NE(main, nullptr);
            EXPECT_TRUE(ui->messages.empty());
            EndMain();
            continue;
        }
        EXPECT_EQ(main, nullptr);
        EXPECT_EQ(exitCode, kStartNoPartition);
        ASSERT_EQ(ui->messages.size(), 1u);
        const std::string& prompt = ui->messages[0].prompt;
        EXPECT_EQ(prompt.rfind(refusal, 0), 0u) << prompt;
        EXPECT_NE(prompt.find(vault.path().string()), std::string::npos) << prompt;
        EXPECT_NE(prompt.find(c.reason), std::string::npos) << prompt;
        EXPECT_EQ(ui->messages[0].style, ui::vbCritical);
    }
}

TEST_F(StartupTest, TheSplashSpeaksTheUsersLanguage) {
    DemoVault();
    nvx::test::ScopedEnv german{"LANG", "de_DE.UTF-8"};
    frmSplash splash;
    EXPECT_EQ(LanguageIndex(), kGerman);
    EXPECT_EQ(splash.lblInfo->text().toStdString(),
              LoadText(txt::kMsgToolPartOfNorvex) + " " + LoadText(txt::kMsgNorvexDescription));
    EXPECT_EQ(splash.lblWarning->text().toStdString(),
              LoadText(txt::kMsgWarningLabel) + " " + LoadText(txt::kMsgSupportedComputersOnly));
    EXPECT_EQ(splash.lblText->text().toStdString(), "for Windows");
    EXPECT_FALSE(splash.IsOk);
    clock.Advance(milliseconds(2999));
    EXPECT_FALSE(splash.IsOk);
    clock.Advance(milliseconds(1));
    EXPECT_TRUE(splash.IsOk);
}

TEST(QtEventPump, WaitsProcessTheWindowsEvents) {
    testing::App();
    InstallQtEventPump();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    const auto start = std::chrono::steady_clock::now();
    int passes = 0;
    while (!fired && passes < 100) {
        nvx::sys::PumpEvents(milliseconds(20));
        ++passes;
    }
    EXPECT_TRUE(fired);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    nvx::sys::SetEventPump({});
}

TEST(PrivateWorkFolder, AFreshFolderOnlyTheUserCanEnterGoneAtTheEnd) {
    nvx::test::TempDir tmp;
    nvx::test::ScopedEnv env{"TMPDIR", tmp.path().string()};
    const auto before = std::filesystem::current_path();
    std::filesystem::path path;
    {
        PrivateWorkFolder folder;
        path = folder.Path();
        EXPECT_EQ(std::filesystem::current_path(), path);
        EXPECT_EQ(path.parent_path(), tmp.path());
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        nvx::test::WriteFile(path / "_nvxw.$$$", "left over");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::current_path(before);
}

TEST(PrivateWorkFolder, WithoutAUsableTemporaryFolderTheUserIsTold) {
    testing::App();
    auto ui = std::make_shared<ui::ScriptedUi>();
    ui::SetUi(ui);
    nvx::test::TempDir tmp;
    nvx::test::ScopedEnv env{"TMPDIR", (tmp.path() / "gone").string()};
    EXPECT_EQ(EnterWorkFolder(), nullptr);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(ui->messages[0].prompt.find((tmp.path() / "gone").string()), std::string::npos);
    EXPECT_NE(ui->messages[0].prompt.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(ui->messages[0].title, "Error");
    EXPECT_EQ(ui->messages[0].style, ui::vbCritical);
    ui::SetUi(nullptr);
}

// Only what a dead instance of this user left is removed: a working folder of its own making
// whose lock nobody holds. A name alone decides nothing.
TEST(PrivateWorkFolder, OnlyFoldersOfDeadInstancesOfThisUserAreRemoved) {
    nvx::test::TempDir tmp;
    const fs::path t = tmp.path();
    auto folder = [&](const std::string& name, bool withLock) {
        fs::create_directory(t / name);
        fs::permissions(t / name, fs::perms::owner_all, fs::perm_options::replace);
        nvx::test::WriteFile(t / name / "_nvxw.$$$", "scratch");
        if (withLock)
            nvx::test::WriteFile(t / name / "nvxwin.lock", "");
    };
    folder("nvxwin-dead01", true);
    folder("nvxwin-alive1", true);
    folder("nvxwin-nolock", false);
    folder("nvxwin-shared", true);
    fs::permissions(t / "nvxwin-shared", fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::add);
    folder("other-dead01", true);
    folder("target", true);
    fs::create_directory_symlink(t / "target", t / "nvxwin-link01");
    if (::geteuid() == 0) {
        folder("nvxwin-other1", true);  // another user's
        ASSERT_EQ(::chown((t / "nvxwin-other1").c_str(), 65534, 65534), 0);
    }
    // A running instance holds its lock (a lock of another open file, as another process's is).
    const int held = ::open((t / "nvxwin-alive1" / "nvxwin.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    RemoveAbandonedWorkFolders(t);
    ::close(held);

    EXPECT_FALSE(fs::exists(t / "nvxwin-dead01"));
    for (const char* kept : {"nvxwin-alive1", "nvxwin-nolock", "nvxwin-shared", "other-dead01", "target"})
        EXPECT_TRUE(fs::exists(t / kept / "_nvxw.$$$")) << kept;
    EXPECT_TRUE(fs::is_symlink(t / "nvxwin-link01"));
    if (::geteuid() == 0) {
        EXPECT_TRUE(fs::exists(t / "nvxwin-other1" / "_nvxw.$$$"));
    }
}

// The real program: a killed instance leaves its folder, the next start removes it, and SIGTERM
// or SIGINT end the program without leaving one.
struct ProgramEnd : testing::ShellWorld {
    fs::path tmpDir = dir / "tmp";

    std::vector<fs::path> Folders() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(tmpDir))
            if (entry.path().filename().string().rfind("nvxwin-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }
    // Starts NvxWin and waits until its working folder (with the lock) is there.
    std::unique_ptr<QProcess> Start(const QStringList& arguments = {}) {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", QString::fromStdString((dir / "home").string()));  // not the user's
        program->setProcessEnvironment(environment);
        program->setStandardOutputFile(QProcess::nullDevice());
        program->setStandardErrorFile(QProcess::nullDevice());
        program->start(QString::fromStdString(nvx::sys::ProgramFolder() + "/NvxWin"), arguments);
        EXPECT_TRUE(program->waitForStarted(10000));
        return program;
    }
    template <typename Condition>
    static bool WaitFor(Condition condition) {
        for (int i = 0; i < 1500 && !condition(); ++i) QThread::msleep(20);
        return condition();
    }
    bool FolderOf(const std::vector<fs::path>& others) const {
        for (const auto& f : Folders())
            if (std::find(others.begin(), others.end(), f) == others.end() && fs::exists(f / "nvxwin.lock"))
                return true;
        return false;
    }
};

TEST_F(ProgramEnd, NoWorkingFolderOutlivesItsProgram) {
    DemoVault();
    auto killed = Start();
    ASSERT_TRUE(WaitFor([&] { return FolderOf({}); }));
    const auto left = Folders();
    killed->kill();  // SIGKILL: nothing can clean up
    ASSERT_TRUE(killed->waitForFinished(10000));
    EXPECT_EQ(Folders(), left);

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        auto program = Start();
        ASSERT_TRUE(WaitFor([&] { return FolderOf(left); }));
        EXPECT_TRUE(WaitFor([&] { return !fs::exists(left[0]); })) << "the dead instance's folder goes";
        ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), signal), 0);
        ASSERT_TRUE(program->waitForFinished(10000));
        EXPECT_EQ(program->exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";
        EXPECT_TRUE(Folders().empty());
    }
}

// The usage needs no display: without one, Qt would abort before the program could print it.
TEST(ProgramHelp, TheUsageComesWithoutADisplay) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    program.setProcessEnvironment(environment);
    for (const char* option : {"--help", "-h"}) {
        program.start(QString::fromStdString(nvx::sys::ProgramFolder() + "/NvxWin"), {option});
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(program.exitCode(), 0) << option;
        EXPECT_TRUE(program.readAllStandardOutput().startsWith("Usage: NvxWin [VIEWST]")) << option;
    }
}

// A run with root's rights starts on the platform of its environment: Qt never reads the
// -platform (or -platformpluginpath) it was given, which would abort the program here, or load
// a library of the caller's choosing as root.
TEST_F(ProgramEnd, ARunWithRootRightsIgnoresQtsOptions) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root's rights";
    DemoVault();
    auto program = Start({"-platformpluginpath", QString::fromStdString((dir / "plugins").string()),
                          "-platform", "nosuchplatform"});
    EXPECT_TRUE(WaitFor([&] { return FolderOf({}) || program->state() == QProcess::NotRunning; }));
    EXPECT_EQ(program->state(), QProcess::Running) << "Qt read the options and gave up";
    program->kill();
    program->waitForFinished(10000);
}

TEST(CommandWords, AUsersRunKeepsItsArgumentsARunWithRootRightsOnlyItsOwnWords) {
    std::vector<std::string> given{"NvxWin", "-platform", "offscreen", "VIEWST"};
    std::vector<char*> argv;
    for (auto& word : given) argv.push_back(word.data());
    std::vector<std::string> storage;
    const auto user = ApplicationArguments(static_cast<int>(argv.size()), argv.data(), false, storage);
    EXPECT_EQ(user, argv);
    const auto root = ApplicationArguments(static_cast<int>(argv.size()), argv.data(), true, storage);
    ASSERT_EQ(root.size(), 1u);
    EXPECT_STREQ(root[0], "NvxWin");
    const auto viewer = ApplicationArguments(2, std::vector<char*>{argv[0], argv[3]}.data(), true, storage);
    ASSERT_EQ(viewer.size(), 2u);
    EXPECT_STREQ(viewer[1], "VIEWST");
}

}  // namespace
}  // namespace nvxwin
