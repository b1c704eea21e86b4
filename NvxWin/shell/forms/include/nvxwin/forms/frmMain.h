#pragma once
// The main window: the menu bar, the eleven-button toolbar with the logo button in the tool
// area, the status bar with its clock, and the support-ticket viewer as its one child. Every
// command of the program starts here.
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "nvxwin/forms/frmReadme.h"
#include "nvxwin/forms/frmView.h"

class QLabel;
class QStackedWidget;

namespace nvxwin {

namespace ui {
class Timer;
}

// A toolbar whose buttons are numbered from 1 as the designer placed them; separators count.
class ToolBar : public QToolBar {
    Q_OBJECT
public:
    using QToolBar::QToolBar;
    QAction* Buttons(int index) const;  // null outside 1..count
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    QAction* AddButton(const QString& caption, const QString& toolTipText, const QString& icon);
    QAction* AddSeparator();
    // Width of a button's widget as laid out for its current caption.
    int ButtonWidth(int index) const;

private:
    std::vector<QAction*> buttons_;
};

// The indexes of the main window's toolbar buttons and menu items, numbered as the designer
// placed them: the arrays and Buttons() keep that numbering, separators and gaps included.
struct tbrMenuButton {
    enum : int {
        kView = 1,
        kComments = 2,
        kSendMail = 3,
        kSaveAs = 4,
        kPrint = 5,  // 6 is a separator
        kBIOSDownload = 7,
        kBIOSUpdate = 8,
        kBIOSInfo = 9,  // 10 is a separator
        kSupportInfo = 11,
    };
};
inline constexpr int kTbrLogoButton = 1;  // the product logo, tbrLogo's only button

struct mnuMainItem {  // the menu bar
    enum : int { kSupportTicket = 1, kBIOS = 2, kNorvex = 3, kSupportInfo = 4, kTools = 5, kHelp = 6 };
};
struct mnuSTItem {  // the Support Ticket menu; 8 and 11 are separators, 6 and 7 unused
    enum : int {
        kView = 1,
        kComments = 2,
        kSendMail = 3,
        kUpdate = 4,
        kSaveAs = 5,
        kPrintSetup = 9,
        kPrint = 10,
        kExit = 12
    };
};
struct mnuBIOSItem {
    enum : int { kDownload = 1, kUpdate = 2, kInfo = 3 };
};
struct mnuNvxItem {
    enum : int { kUpdate = 1, kInfo = 2 };
};
struct mnuToolsItem {  // 1 is unused
    enum : int { kOptions = 2 };
};
struct mnuHelpItem {  // 2 is a separator
    enum : int { kReadme = 1, kAbout = 3 };
};

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // Load: the minimum size, localized captions, the toolbar fit and the states of View and
    // Readme, from `status` (the backend's, as start-up has just read it) or from a fresh one.
    explicit frmMain(QWidget* parent = nullptr, std::optional<nlohmann::json> status = std::nullopt);
    ~frmMain() override;

    QToolBar* CoolBar1 = nullptr;
    ToolBar* tbrMenu = nullptr;  // buttons 1..11; 6 and 10 are separators
    ToolBar* tbrLogo = nullptr;  // button 1: the product logo
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusClock = nullptr;  // the status bar's one panel: the current time
    ui::Timer* tmrClock = nullptr;

    // Menu items, indexed as the designer numbered them (index 0 and gaps are null).
    std::array<QAction*, 7> mnuMain{};
    std::array<QAction*, 13> mnuST{};
    std::array<QAction*, 4> mnuBIOS{};
    std::array<QAction*, 3> mnuNvx{};
    std::array<QAction*, 3> mnuTools{};
    std::array<QAction*, 4> mnuHelp{};

    // Opens the viewer when View is enabled (the word "VIEWST" at start-up).
    void ShowST();

    // The command of a toolbar button; errors end it with an information box.
    void tbrMenu_ButtonClick(int index);
    void tbrLogo_ButtonClick(int index);
    void mnuMain_Click(int index);
    void mnuST_Click(int index);
    void mnuBIOS_Click(int index);
    void mnuNvx_Click(int index);
    void mnuTools_Click(int index);
    void mnuHelp_Click(int index);

    // The viewer and the readme window while they are open; null otherwise.
    frmView* View() const { return view_; }
    frmReadme* Readme() const { return readme_; }
    bool SupportInfoBusy() const { return supportInfoBusy_; }

    // Back to the load state after the Vault changed under the program (a package update):
    // the viewer closes and the commands that need it are disabled again.
    void ResetCommandStates();

    // The toolbar fit: captions when the eleven buttons fit the window's width, pictures only
    // when they do not.
    void FitToolbar();
    // The width the toolbar needs with the buttons as they are now.
    int NeededToolbarWidth() const;
    bool CaptionsShown() const { return captionsShown_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildToolbars();
    void SetButtonCaptions(bool shown);
    void ApplyLoadStates(const nlohmann::json& status);
    // The backend's status; an empty object when it cannot be read (the commands then say why).
    static nlohmann::json ReadStatus();
    void SetViewState(bool open);
    template <typename Command>
    void RunCommand(Command&& command);

    void View_Click();
    void SaveAs_Click();
    void Print_Click();
    void PrintSetup_Click();
    void SupportInfo_Click();
    void Readme_Click();
    void About_Click();
    void Options_Click();
    void UpdateClock();

    QStackedWidget* workspace_ = nullptr;
    QPointer<frmView> view_;
    QPointer<frmReadme> readme_;
    std::optional<std::string> readmeText_;  // the Vault's readme, when it has one
    bool supportInfoBusy_ = false;
    bool settingViewState_ = false;
    bool captionsShown_ = true;
};

// The main window while it is loaded; null before and after.
frmMain* MainForm();

}  // namespace nvxwin
