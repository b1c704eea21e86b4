// The main window: the state table of View, the toolbar fit, the minimum size, the dispatch with
// its error box, Save As with the working directory, Print Setup, Support Info's busy flag, the
// readme window and the end of the window.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <stdexcept>
#include <vector>

#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmReadme.h"
#include "nvxwin/forms/frmSuppInfo.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/state/UserFolder.h"
#include "nvxwin/testing/ShellWorld.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

using testing::ShellWorld;

// Load is kept out of the constructor so each test can fill the Vault or choose a language first.
// QPointer makes the destructor's delete do nothing when the window is already gone, for example
// after Exit or the delete in the language loop.
struct MainWindowTest : ShellWorld {
    QPointer<frmMain> main;
    void Load() {
        main = new frmMain;
        main->show();
    }
    ~MainWindowTest() override { delete main; }

    // Every enabled or checked state the viewer decides, as one text: menu items, then buttons.
    std::string States() const {
        std::string s;
        // Disabled wins over checked: '-' means disabled, 'X' means enabled and checked, '+' means
        // enabled and unchecked.
        auto mark = [&](QAction* a) { s += !a->isEnabled() ? '-' : a->isChecked() ? 'X' : '+'; };
        // The mnuST items listed here produce the first eight characters, the toolbar buttons the
        // next nine, and the readme item of the Help menu the last one.
        for (int i : {1, 2, 3, 4, 5, 9, 10, 12}) mark(main->mnuST[static_cast<size_t>(i)]);
        s += ' ';
        for (int i : {1, 2, 3, 4, 5, 7, 8, 9, 11}) mark(main->tbrMenu->Buttons(i));
        s += ' ';
        mark(main->mnuHelp[1]);
        return s;
    }
};

TEST_F(MainWindowTest, ViewerStatesFollowTheTable) {
    DemoVault();
    Load();
    //                      mnuST 1 2 3 4 5 9 10 12   buttons 1-5, 7-9, 11   readme
    EXPECT_EQ(States(), "+--+-+-+ +----++++ +") << "viewer closed";
    EXPECT_EQ(main->View(), nullptr);

    main->tbrMenu_ButtonClick(tbrMenuButton::kView);
    // With the viewer open, the View item and the View button are checked, and every other listed
    // action is enabled.
    EXPECT_EQ(States(), "X+++++++ X++++++++ +") << "viewer open";
    ASSERT_NE(main->View(), nullptr);
    // "Norvex Support Ticket" is 21 characters long, so the viewer's text must begin with the
    // ticket's heading.
    EXPECT_EQ(main->View()->txtContainer->toPlainText().toStdString().substr(0, 21), "Norvex Support Ticket");
    // Events must run before the viewer takes the client area's size.
    app.processEvents();
    EXPECT_EQ(main->View()->size(), main->centralWidget()->size()) << "the viewer fills the client area";

    main->mnuST_Click(mnuSTItem::kView);  // the menu item runs the same command
    EXPECT_EQ(States(), "+--+-+-+ +----++++ +") << "closed again";
    EXPECT_EQ(main->View(), nullptr);

    // A click on the two-state button itself: Qt's own toggle does not get ahead of the command.
    main->tbrMenu->Buttons(tbrMenuButton::kView)->trigger();
    // The command, not Qt's own toggle, decides the checked state: after one trigger it is checked
    // once, not twice.
    EXPECT_EQ(States(), "X+++++++ X++++++++ +");
    main->ShowST();  // open already: ShowST runs View, as the word does at start-up
    EXPECT_EQ(States(), "+--+-+-+ +----++++ +");
}

TEST_F(MainWindowTest, WithoutTicketOrReadmeTheirCommandsAreDisabled) {
    Load();  // empty Vault
    // With an empty Vault, the ticket's commands and the readme item stay disabled. ShowST then
    // opens no viewer.
    EXPECT_EQ(States(), "---+-+-+ -----++++ -");
    main->ShowST();
    EXPECT_EQ(main->View(), nullptr);
    EXPECT_EQ(States(), "---+-+-+ -----++++ -");
}

TEST_F(MainWindowTest, PackageUpdateResetPutsTheLoadStatesBack) {
    DemoVault();
    Load();
    main->ShowST();
    fs::remove(vault.path() / "qmsuppt.txt");
    fs::remove(vault.path() / "readme.txt");
    // The reset reads the Vault again. With both files gone, it closes the viewer and disables
    // their commands.
    main->ResetCommandStates();
    EXPECT_EQ(main->View(), nullptr);
    EXPECT_EQ(States(), "---+-+-+ -----++++ -");
}

TEST_F(MainWindowTest, CaptionsGoAllAtOnceWhenTheButtonsDoNotFit) {
    DemoVault();
    Load();
    main->resize(1600, 600);
    ASSERT_TRUE(main->CaptionsShown());
    const int needed = main->NeededToolbarWidth();
    // The window cannot be narrower than 640 (see the minimum-size test), so a needed width of 640
    // or less leaves no width at which captions are hidden.
    ASSERT_GT(needed, 640) << "the captions of this font fit any width; the narrow case cannot be shown";
    for (int i : {1, 5, 11}) EXPECT_FALSE(main->tbrMenu->Buttons(i)->text().isEmpty());
    EXPECT_EQ(main->tbrMenu->Buttons(tbrMenuButton::kView)->toolTip().toStdString(), "View Support Ticket");

    // One pixel short of the needed width, every caption goes at once, while the tooltips stay.
    main->resize(needed - 1, 600);
    EXPECT_FALSE(main->CaptionsShown());
    for (int i = 1; i <= 11; ++i) EXPECT_TRUE(main->tbrMenu->Buttons(i)->text().isEmpty()) << i;
    EXPECT_EQ(main->tbrMenu->Buttons(tbrMenuButton::kView)->toolTip().toStdString(), "View Support Ticket");

    // At exactly the needed width, the captions come back.
    main->resize(needed, 600);
    EXPECT_TRUE(main->CaptionsShown());
    EXPECT_EQ(main->tbrMenu->Buttons(tbrMenuButton::kBIOSDownload)->text().toStdString(), "Download");
    EXPECT_EQ(main->tbrMenu->Buttons(tbrMenuButton::kSupportInfo)->text().toStdString(), "Support");
}

// The last button is on the toolbar, not behind its overflow arrow, at every width: the captions
// show exactly when the real layout has room for them, in a short and in a long language.
TEST_F(MainWindowTest, TheSupportButtonIsAlwaysOnTheToolbar) {
    // The Support button counts as shown only if it has a widget, that widget is visible within
    // main, and its rectangle, mapped into main, lies fully inside main's rectangle. A button
    // moved behind the overflow arrow fails this check.
    auto lastButtonShown = [&] {
        QWidget* support =
            main->tbrMenu->widgetForAction(main->tbrMenu->Buttons(tbrMenuButton::kSupportInfo));
        if (!support || !support->isVisibleTo(main))
            return false;
        const QRect where(support->mapTo(main, QPoint(0, 0)), support->size());
        return main->rect().contains(where);
    };
    for (const auto& [language, index] :
         {std::pair{"English", kEnglish}, std::pair{"Portuguese", kPortuguese}}) {
        // The language is set before Load so the captions are built in that language.
        SetLanguageIndex(index);
        Load();
        int shownFrom = 0;
        for (int width = 640; width <= 1100; width += 1) {
            main->resize(width, 500);
            app.processEvents();
            ASSERT_TRUE(lastButtonShown()) << language << " at " << width
                                           << (main->CaptionsShown() ? " with" : " without") << " captions";
            if (main->CaptionsShown() && !shownFrom) {
                shownFrom = width;
            } else if (!main->CaptionsShown()) {
                EXPECT_EQ(shownFrom, 0) << language << ": captions came back too early, at " << shownFrom;
            }
        }
        EXPECT_GT(shownFrom, 0) << language << ": the captions never fit";
        // One pixel less and they would not have fitted: the rule is not more careful than the layout.
        main->resize(shownFrom - 1, 500);
        app.processEvents();
        EXPECT_FALSE(main->CaptionsShown());
        // The window is deleted so the next language gets a fresh window from Load. The QPointer
        // becomes null, so the fixture's delete has nothing left to do.
        delete main;
    }
}

TEST_F(MainWindowTest, CannotBeMadeSmallerThan640By420) {
    Load();
    main->resize(200, 100);
    // Each dimension is clamped on its own: 641 by 300 becomes 641 by 420.
    EXPECT_EQ(main->size(), QSize(640, 420));
    main->resize(641, 300);
    EXPECT_EQ(main->size(), QSize(641, 420));
    EXPECT_EQ(main->windowTitle().toStdString(), "Norvex for Windows");
}

TEST_F(MainWindowTest, EachButtonAndMenuItemRunsItsCommand) {
    DemoVault();
    Load();
    main->ShowST();
    const LaterCommand all[] = {LaterCommand::SendSupportTicket, LaterCommand::UpdateSupportTicket,
                                LaterCommand::BIOSDownload,      LaterCommand::BIOSUpdate,
                                LaterCommand::BIOSInfo,          LaterCommand::PackageUpdate,
                                LaterCommand::PackageInfo};
    std::vector<LaterCommand> ran;
    // Each handler captures its own command by value and records it. A click that ran several
    // commands, or the wrong one, shows up in ran.
    for (LaterCommand command : all)
        SetCommandHandler(command, [&ran, command](frmMain&) { ran.push_back(command); });
    struct Case {
        std::function<void()> click;
        LaterCommand command;
    };
    const Case cases[] = {
        {[&] { main->tbrMenu_ButtonClick(tbrMenuButton::kSendMail); }, LaterCommand::SendSupportTicket},
        {[&] { main->mnuST_Click(mnuSTItem::kSendMail); }, LaterCommand::SendSupportTicket},
        {[&] { main->mnuST_Click(mnuSTItem::kUpdate); }, LaterCommand::UpdateSupportTicket},
        {[&] { main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSDownload); }, LaterCommand::BIOSDownload},
        {[&] { main->mnuBIOS_Click(mnuBIOSItem::kDownload); }, LaterCommand::BIOSDownload},
        {[&] { main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSUpdate); }, LaterCommand::BIOSUpdate},
        {[&] { main->mnuBIOS_Click(mnuBIOSItem::kUpdate); }, LaterCommand::BIOSUpdate},
        {[&] { main->tbrMenu_ButtonClick(tbrMenuButton::kBIOSInfo); }, LaterCommand::BIOSInfo},
        {[&] { main->mnuBIOS_Click(mnuBIOSItem::kInfo); }, LaterCommand::BIOSInfo},
        {[&] { main->mnuNvx_Click(mnuNvxItem::kUpdate); }, LaterCommand::PackageUpdate},
        {[&] { main->mnuNvx_Click(mnuNvxItem::kInfo); }, LaterCommand::PackageInfo},
    };
    for (const auto& c : cases) {
        ran.clear();
        c.click();
        EXPECT_EQ(ran, std::vector<LaterCommand>{c.command}) << static_cast<int>(c.command);
    }
    // The handlers are cleared so the next click reaches a command without a handler.
    for (LaterCommand command : all) SetCommandHandler(command, {});

    // Without its handler a command is not silently skipped: the user sees why nothing happens.
    main->mnuBIOS_Click(mnuBIOSItem::kUpdate);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(ui->messages[0].prompt.find("has no handler"), std::string::npos) << ui->messages[0].prompt;
    EXPECT_EQ(ui->messages[0].style, ui::vbInformation);
    // The shutdown count kept by the test world stays at zero, and the window stays open.
    EXPECT_EQ(wsp->shutdowns, 0);
    EXPECT_TRUE(main->isVisible());
}

TEST_F(MainWindowTest, AnErrorInACommandEndsItWithItsDescription) {
    DemoVault();
    Load();
    int runs = 0;
    // The handler throws on its first run. The menu click has to catch the error and show its
    // text.
    SetCommandHandler(LaterCommand::BIOSUpdate, [&](frmMain&) {
        ++runs;
        throw std::runtime_error("The BIOS image is damaged.");
    });
    main->mnuBIOS_Click(mnuBIOSItem::kUpdate);
    // The handler is cleared before the assertions, so an ASSERT that returns early cannot leave
    // it installed.
    SetCommandHandler(LaterCommand::BIOSUpdate, {});
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].prompt, "The BIOS image is damaged.");
    EXPECT_EQ(ui->messages[0].style, ui::vbInformation);
    // The message is the exception's text exactly, in information style with an empty title, and
    // the command ran only once.
    EXPECT_EQ(ui->messages[0].title, "");
    EXPECT_TRUE(main->isVisible());
}

// A save dialog that, like some desktops' dialogs, moves the current directory.
struct WanderingSaveDialog : ui::ScriptedUi {
    fs::path wanderTo;
    // The dialog moves the current directory and then lets ScriptedUi give its scripted answer.
    std::optional<std::string> SaveFileDialog(const ui::SaveDialogRequest& request) override {
        fs::current_path(wanderTo);
        return ScriptedUi::SaveFileDialog(request);
    }
};

TEST_F(MainWindowTest, SaveAsWritesTheTicketAndPutsTheDirectoryBack) {
    DemoVault();
    auto dialog = std::make_shared<WanderingSaveDialog>();
    dialog->wanderTo = dir / "tmp";
    ui::SetUi(dialog);
    Load();
    main->ShowST();
    const fs::path target = dir / "saved" / "ticket.txt";
    fs::create_directories(target.parent_path());
    // The old content is longer than needed, so the comparison below shows the file was truncated,
    // not overwritten in place.
    nvx::test::WriteFile(target,
                         "old content that is longer than nothing at all, to be truncated................");
    // There is one answer. The second Save As, with no answers left, becomes the cancel tested
    // below.
    dialog->saveAnswers = {target.string()};
    const fs::path before = fs::current_path();

    main->tbrMenu_ButtonClick(tbrMenuButton::kSaveAs);
    ASSERT_EQ(dialog->saveRequests.size(), 1u);
    EXPECT_EQ(dialog->saveRequests[0].title, "Save Support Ticket As");
    EXPECT_EQ(dialog->saveRequests[0].fileName, "QMSuppT.txt");
    EXPECT_EQ(dialog->saveRequests[0].defaultExtension, ".txt");
    EXPECT_EQ(dialog->saveRequests[0].filter, "Text (*.txt)|*.txt|All Files (*.*)|*.*");
    // The saved file is the ticket followed by one extra "\r\n".
    EXPECT_EQ(nvx::test::ReadFile(target), vault.read("qmsuppt.txt") + "\r\n");
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(dialog->messages.empty());

    // Cancelled: nothing written, no message, the directory back all the same.
    fs::remove(target);
    main->mnuST_Click(mnuSTItem::kSaveAs);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(dialog->messages.empty());

    // A file that cannot be created: the error's description, and nothing else changes.
    dialog->saveAnswers = {(dir / "no-such-folder" / "t.txt").string()};
    main->tbrMenu_ButtonClick(tbrMenuButton::kSaveAs);
    ASSERT_EQ(dialog->messages.size(), 1u);
    EXPECT_NE(dialog->messages[0].prompt.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(dialog->messages[0].style, ui::vbInformation);
}

// The program runs as the user: the proposed "QMSuppT.txt" lands in the user's documents folder as
// the desktop names it, or in $HOME when there is none; never in the private working folder, which
// goes at the program's end.
TEST_F(MainWindowTest, SaveAsOpensInTheUsersDocumentsNeverThePrivateFolder) {
    DemoVault();
    Load();
    const fs::path home = dir / "home";
    const fs::path config = dir / "config";
    fs::create_directories(home);
    fs::create_directories(config);
    // HOME and XDG_CONFIG_HOME point at test folders only for this test. The desktop's settings
    // are then read from config.
    nvx::test::ScopedEnv homeEnv{"HOME", home.string()};
    nvx::test::ScopedEnv configEnv{"XDG_CONFIG_HOME", config.string()};
    // The private folder is registered so Save As can refuse it as a starting directory. It is
    // cleared again at the end.
    RememberPrivateFolder(work);
    struct Case {
        const char* name;
        std::string userDirs;  // the desktop's user-dirs.dirs; empty: none
        fs::path expected;
    };
    // The cases cover the desktop's named folder, no user-dirs file ($HOME/Documents), a named
    // folder that is missing ($HOME), and the private folder named as documents ($HOME).
    const Case cases[] = {
        {"the desktop's documents folder", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
        {"the usual documents folder", "", home / "Documents"},
        {"a documents folder that is not there", "XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n", home},
        {"the private folder named as documents", "XDG_DOCUMENTS_DIR=\"" + work.string() + "\"\n", home},
    };
    fs::create_directories(home / "Dokumente");
    fs::create_directories(home / "Documents");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed in every case, so one case's settings never leak into the next.
        fs::remove(config / "user-dirs.dirs");
        if (!c.userDirs.empty())
            nvx::test::WriteFile(config / "user-dirs.dirs", c.userDirs);
        ui->saveRequests.clear();
        // The answer is the expected folder plus the proposed name, so the written file shows
        // where the dialog started.
        ui->saveAnswers = {(c.expected / "QMSuppT.txt").string()};  // the proposed name, accepted
        main->tbrMenu_ButtonClick(tbrMenuButton::kSaveAs);
        ASSERT_EQ(ui->saveRequests.size(), 1u);
        EXPECT_EQ(ui->saveRequests[0].directory, c.expected.string());
        EXPECT_EQ(nvx::test::ReadFile(c.expected / "QMSuppT.txt"), vault.read("qmsuppt.txt") + "\r\n");
        EXPECT_FALSE(fs::exists(work / "QMSuppT.txt"));
        // Whatever the dialog did, the current directory is back at work afterwards.
        EXPECT_EQ(fs::current_path(), work) << "the directory is put back";
        fs::remove(c.expected / "QMSuppT.txt");
    }
    RememberPrivateFolder({});
}

TEST_F(MainWindowTest, PrintSetupShowsItsTitleAndIgnoresACancel) {
    Load();
    // A false answer cancels the print setup dialog. No message is shown and nothing is printed.
    ui->printAnswers = {false};
    main->mnuST_Click(mnuSTItem::kPrintSetup);
    EXPECT_EQ(ui->printSetupTitles, std::vector<std::string>{"Print Setup"});
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(ui->printed.empty());
}

TEST_F(MainWindowTest, SupportInfoIsNotOpenedTwiceWhileBusy) {
    DemoVault();
    Load();
    int windows = 0;
    std::string identification;
    forms::SetModalHook([&](QDialog& dialog) {
        ++windows;
        EXPECT_TRUE(main->SupportInfoBusy());
        // The second request arrives while the first window is still open. The busy flag must drop
        // it, so only one window opens.
        main->mnuMain_Click(mnuMainItem::kSupportInfo);  // the command arrives again while the window is up
        if (auto* info = qobject_cast<frmSuppInfoMERIDIAN*>(&dialog))
            identification = info->txtIdentification->text().toStdString();
        else
            ADD_FAILURE() << "the notebook's window was expected";
    });
    main->tbrMenu_ButtonClick(tbrMenuButton::kSupportInfo);
    EXPECT_EQ(windows, 1);
    // The flag is cleared once the window closes, which lets the later request open a second
    // window.
    EXPECT_FALSE(main->SupportInfoBusy());
    EXPECT_EQ(identification, "024841h (HA)");

    main->mnuMain_Click(mnuMainItem::kSupportInfo);  // and again after it closed
    EXPECT_EQ(windows, 2);
}

TEST_F(MainWindowTest, ReadmeShowsTheVaultTextAndClosesWithTheMainWindow) {
    DemoVault();
    Load();
    main->ShowST();
    main->mnuHelp_Click(mnuHelpItem::kReadme);
    QPointer<frmReadme> readme = main->Readme();
    QPointer<frmView> view = main->View();
    ASSERT_TRUE(readme);
    EXPECT_TRUE(readme->isVisible());
    EXPECT_EQ(readme->windowTitle().toStdString(), "View Readme File");
    EXPECT_TRUE(readme->txtOut->toPlainText().startsWith("Norvex for Windows\n\nNorvex is"));
    EXPECT_EQ(readme->txtOut->font().family().toStdString(), "Courier New");
    // The readme window is not modal, so it stays open alongside the main window.
    EXPECT_FALSE(readme->isModal());
    // Resizable, with the OK button kept in the middle.
    readme->resize(700, 400);
    // The OK button is centred with integer division: for a width w, it sits at (700 - w) / 2.
    EXPECT_EQ(readme->cmdOk->x(), (700 - readme->cmdOk->width()) / 2);
    EXPECT_EQ(readme->txtOut->width(), 700);

    main->mnuST_Click(mnuSTItem::kExit);  // Exit
    // Running the events lets the pending closes take effect. The three QPointers then show that
    // the main window, the readme and the viewer are all destroyed.
    app.processEvents();
    EXPECT_FALSE(main);
    EXPECT_FALSE(readme);
    EXPECT_FALSE(view);
}

TEST_F(MainWindowTest, StatusBarShowsTheTime) {
    Load();
    // Right after Load, the status bar's clock label already shows text.
    EXPECT_FALSE(main->StatusClock->text().isEmpty());
}

}  // namespace
}  // namespace nvxwin
