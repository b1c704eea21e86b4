/*
 * Builds the application's main window, which holds a menu bar, a fixed top bar with a command
 * toolbar and a logo toolbar, a status bar clock, and a stacked workspace where the support ticket
 * viewer lies over a plain background. Menu items mostly forward to tbrMenu_ButtonClick with the
 * matching button index, and commands run inside RunCommand, which turns any exception into a
 * message box. Whether the viewer is open is held in the checkable View button and View menu item,
 * and only SetViewState may change it; the commands that need a ticket are enabled only while the
 * viewer is open. The backend status JSON decides whether View and Readme are available, and
 * ResetCommandStates reads it again and closes the viewer. The constructed window registers itself
 * in TheMainForm, which MainForm returns to other forms.
 */
#include "nvxwin/forms/frmMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTime>
#include <QToolButton>
#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "nvxwin/forms/Commands.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/StatusFields.h"
#include "nvxwin/forms/frmAbout.h"
#include "nvxwin/forms/frmComments.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmReadme.h"
#include "nvxwin/forms/frmSuppInfo.h"
#include "nvxwin/forms/frmView.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/state/UserFolder.h"
#include "nvxwin/texts/TextIds.h"
#include "nvxwin/ui/LocalizeForm.h"
#include "nvxwin/ui/Timer.h"
#include "nvxwin/ui/UiServices.h"
#include "nvxwin/vault/TicketCopy.h"

namespace nvxwin {
namespace {

using forms::Px;
using forms::T;
using ui::Ui;

// A function-local static QPointer: one slot per process, which becomes null by itself when the
// form is destroyed.
QPointer<frmMain>& TheMainForm() {
    static QPointer<frmMain> form;
    return form;
}

// The toolbar buttons and Support Ticket menu items that need an open support ticket.
constexpr int kTicketButtons[] = {tbrMenuButton::kComments, tbrMenuButton::kSendMail, tbrMenuButton::kSaveAs,
                                  tbrMenuButton::kPrint};
constexpr int kTicketMenuItems[] = {mnuSTItem::kComments, mnuSTItem::kSendMail, mnuSTItem::kSaveAs,
                                    mnuSTItem::kPrint};

// Captions of the toolbar buttons by button index; 6 and 10 are separators.
constexpr int kButtonCaptions[12] = {0,
                                     txt::kToolView,
                                     txt::kToolComments,
                                     txt::kToolEMail,
                                     txt::kToolSaveAs,
                                     txt::kToolPrint,
                                     0,
                                     txt::kToolDownload,
                                     txt::kToolUpdate,
                                     txt::kToolInfo,
                                     0,
                                     txt::kToolSupport};

// The minimum size of the main window, in pixels.
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 420;

// A null action is skipped, so unfilled slots in the menu arrays do nothing.
void Enable(QAction* action, bool enabled) {
    if (action)
        action->setEnabled(enabled);
}

// The remembered working directory goes back after the save dialog, which may have moved it.
void RestoreDirectory(const std::filesystem::path& directory) {
    // This overload throws std::filesystem::error on failure, unlike the error_code form used on
    // cancel, so a failure here reaches RunCommand's message box.
    std::filesystem::current_path(directory);
}

}  // namespace

// ---- ToolBar ----------------------------------------------------------------------------

QAction* ToolBar::Buttons(int index) const {
    // Indexes are 1-based and count separators: index 1 is buttons_[0], and 0 or anything past
    // ButtonCount() gives nullptr.
    return index >= 1 && index <= ButtonCount() ? buttons_[static_cast<size_t>(index - 1)] : nullptr;
}

// Buttons are appended in call order, which fixes their indexes. The caption is also stored as the
// "Caption" property, and a tooltip is set only when one is given.
QAction* ToolBar::AddButton(const QString& caption, const QString& toolTipText, const QString& icon) {
    QAction* button = addAction(QIcon(icon), caption);
    button->setProperty("Caption", caption);
    if (!toolTipText.isEmpty())
        forms::SetToolTipText(button, toolTipText);
    buttons_.push_back(button);
    return button;
}

// The separator takes an index of its own, which is why tbrMenu's indexes 6 and 10 are separators.
QAction* ToolBar::AddSeparator() {
    QAction* separator = addSeparator();
    buttons_.push_back(separator);
    return separator;
}

int ToolBar::ButtonWidth(int index) const {
    QWidget* widget = widgetForAction(Buttons(index));
    // The width is the larger of the widget's size hint and its minimum width, or 0 when the
    // action has no widget.
    return widget ? std::max(widget->sizeHint().width(), widget->minimumWidth()) : 0;
}

// ---- frmMain -----------------------------------------------------------------------------

frmMain* MainForm() {
    return TheMainForm();
}

frmMain::frmMain(QWidget* parent, std::optional<nlohmann::json> status) : QMainWindow(parent) {
    setObjectName("frmMain");
    forms::EnsureImages();
    // Closing the window deletes it, and the destructor then clears TheMainForm.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Norvex for Windows");  // no Tag: the caption stays in every language
    setWindowIcon(QIcon(":/nvxwin/images/norvex-icon.png"));
    TheMainForm() = this;
    ui::Ui().SetOwnerWindow(this);  // message boxes and dialogs centre on the main window

    BuildMenus();
    BuildToolbars();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusClock = new QLabel(StatusBar1);
    StatusClock->setObjectName("StatusClock");
    // The time is shown before the bar takes the clock in: the bar sets its height by the clock's
    // at that moment, and an empty label is a pixel shorter than the time in some faces.
    UpdateClock();
    StatusBar1->addPermanentWidget(StatusClock);
    setStatusBar(StatusBar1);
    tmrClock = new ui::Timer(this);
    connect(tmrClock, &ui::Timer::Tick, this, &frmMain::UpdateClock);
    // One tick per second keeps the minute display current.
    tmrClock->Interval(1000);
    tmrClock->Enabled(true);

    // The client area: the application workspace colour, or the viewer filling it.
    workspace_ = new QStackedWidget(this);
    workspace_->setObjectName("workspace");
    auto* background = new QWidget(workspace_);
    background->setObjectName("qt_workspace_background");
    background->setBackgroundRole(QPalette::Dark);
    background->setAutoFillBackground(true);
    workspace_->addWidget(background);
    setCentralWidget(workspace_);

    // Load.
    setMinimumSize(kMinimumWidth, kMinimumHeight);  // the window cannot be made smaller
    // The design size is converted by Px; setMinimumSize above keeps any result at least 640 by
    // 420 pixels.
    resize(Px(9696), Px(5916));
    LocalizeForm(this);
    // Decides between captioned and icon-only buttons for the window's starting width; every later
    // resize decides again.
    FitToolbar();
    tbrLogo->setMinimumWidth(Px(1530));
    // A status passed in by the caller is used as it is; otherwise the backend is asked, and any
    // failure gives an empty object.
    ApplyLoadStates(status ? *status : ReadStatus());
    // Centres the window on the primary screen's available area; with no screen it stays where it
    // was placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmMain::~frmMain() {
    // The slot is cleared only when it still points at this window, so a newer main form stays
    // registered.
    if (TheMainForm() == this)
        TheMainForm() = nullptr;
}

void frmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Each menu's action is stored in mnuMain at its index, and the menu gets the object name
    // mnuMain_<index>.
    auto menu = [&](int index, const char* caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QString("mnuMain_%1").arg(index));
        mnuMain[static_cast<size_t>(index)] = m->menuAction();
        return m;
    };
    // A null caption adds a separator, which is stored in the array but not connected. Other items
    // call the given member handler with their own index, for example kComments gives
    // mnuST_Click(kComments).
    auto item = [&](QMenu* m, auto& array, int index, const char* caption, auto handler) {
        QAction* action = caption ? m->addAction(caption) : m->addSeparator();
        array[static_cast<size_t>(index)] = action;
        if (caption)
            connect(action, &QAction::triggered, this, [this, index, handler] { (this->*handler)(index); });
        return action;
    };

    QMenu* st = menu(mnuMainItem::kSupportTicket, "1000");
    item(st, mnuST, mnuSTItem::kView, "1001", &frmMain::mnuST_Click);
    item(st, mnuST, mnuSTItem::kComments, "1002", &frmMain::mnuST_Click);
    item(st, mnuST, mnuSTItem::kSendMail, "1003", &frmMain::mnuST_Click);
    item(st, mnuST, mnuSTItem::kUpdate, "1004", &frmMain::mnuST_Click);
    item(st, mnuST, mnuSTItem::kSaveAs, "1005", &frmMain::mnuST_Click);
    // Slots 8 and 11 of the Support Ticket menu, and slot 2 of Help, are separators.
    item(st, mnuST, 8, nullptr, &frmMain::mnuST_Click);
    item(st, mnuST, mnuSTItem::kPrintSetup, "1006", &frmMain::mnuST_Click);
    item(st, mnuST, mnuSTItem::kPrint, "1007", &frmMain::mnuST_Click);
    item(st, mnuST, 11, nullptr, &frmMain::mnuST_Click);
    item(st, mnuST, mnuSTItem::kExit, "1008", &frmMain::mnuST_Click);
    // The View item carries the viewer's open state; a click must not flip it on its own.
    mnuST[mnuSTItem::kView]->setCheckable(true);
    // QAction flips its check before emitting triggered. A user click is therefore undone here
    // with signals blocked, and the View command that triggered then runs reads the true open
    // state from isChecked().
    connect(mnuST[mnuSTItem::kView], &QAction::toggled, this, [this](bool checked) {
        if (!settingViewState_) {
            QSignalBlocker block(mnuST[mnuSTItem::kView]);
            mnuST[mnuSTItem::kView]->setChecked(!checked);
        }
    });
    // The ticket items stay disabled until the viewer opens.
    for (int i : kTicketMenuItems) mnuST[static_cast<size_t>(i)]->setEnabled(false);

    QMenu* bios = menu(mnuMainItem::kBIOS, "1009");
    item(bios, mnuBIOS, mnuBIOSItem::kDownload, "1010", &frmMain::mnuBIOS_Click);
    item(bios, mnuBIOS, mnuBIOSItem::kUpdate, "1004", &frmMain::mnuBIOS_Click);
    item(bios, mnuBIOS, mnuBIOSItem::kInfo, "1011", &frmMain::mnuBIOS_Click);

    QMenu* nvx = menu(mnuMainItem::kNorvex, "1018");
    item(nvx, mnuNvx, mnuNvxItem::kUpdate, "1004", &frmMain::mnuNvx_Click);
    item(nvx, mnuNvx, mnuNvxItem::kInfo, "1011", &frmMain::mnuNvx_Click);

    // Support Info is an item of the menu bar itself, without a menu.
    mnuMain[mnuMainItem::kSupportInfo] = bar->addAction("1013");
    // This bar-level action has no menu, so its click goes straight to mnuMain_Click.
    connect(mnuMain[mnuMainItem::kSupportInfo], &QAction::triggered, this,
            [this] { mnuMain_Click(mnuMainItem::kSupportInfo); });

    QMenu* tools = menu(mnuMainItem::kTools, "1012");
    item(tools, mnuTools, mnuToolsItem::kOptions, "1014", &frmMain::mnuTools_Click);

    QMenu* help = menu(mnuMainItem::kHelp, "1015");
    item(help, mnuHelp, mnuHelpItem::kReadme, "1016", &frmMain::mnuHelp_Click);
    item(help, mnuHelp, 2, nullptr, &frmMain::mnuHelp_Click);
    item(help, mnuHelp, mnuHelpItem::kAbout, "1017", &frmMain::mnuHelp_Click);
}

void frmMain::BuildToolbars() {
    CoolBar1 = new QToolBar(this);
    CoolBar1->setObjectName("CoolBar1");
    CoolBar1->setMovable(false);
    CoolBar1->setFloatable(false);
    CoolBar1->setAllowedAreas(Qt::TopToolBarArea);
    CoolBar1->setMinimumHeight(Px(840));
    addToolBar(Qt::TopToolBarArea, CoolBar1);

    tbrMenu = new ToolBar(CoolBar1);
    tbrMenu->setObjectName("tbrMenu");
    tbrMenu->setIconSize(QSize(32, 32));
    tbrMenu->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbrMenu->setMinimumHeight(Px(780));
    const QString icons = ":/nvxwin/images/toolbar/";
    tbrMenu->AddButton("1100", "1200", icons + "view.png");
    tbrMenu->AddButton("1101", "1201", icons + "comments.png");
    tbrMenu->AddButton("1102", "1202", icons + "email.png");
    tbrMenu->AddButton("1103", "1203", icons + "saveas.png");
    tbrMenu->AddButton("1104", "1204", icons + "print.png");
    tbrMenu->AddSeparator();
    tbrMenu->AddButton("1105", "1205", icons + "download.png");
    tbrMenu->AddButton("1106", "1206", icons + "update.png");
    tbrMenu->AddButton("1107", "1207", icons + "info.png");
    tbrMenu->AddSeparator();
    tbrMenu->AddButton("1108", "1208", icons + "support.png");
    QAction* view = tbrMenu->Buttons(tbrMenuButton::kView);
    view->setCheckable(true);  // a two-state button: pressed while the viewer is open
    // Same guard as the View menu item: only SetViewState may change the pressed state.
    connect(view, &QAction::toggled, this, [this, view](bool checked) {
        if (!settingViewState_) {
            QSignalBlocker block(view);
            view->setChecked(!checked);
        }
    });
    for (int i : kTicketButtons) tbrMenu->Buttons(i)->setEnabled(false);
    // Every non-separator button sends its own 1-based index, captured by value.
    for (int i = 1; i <= tbrMenu->ButtonCount(); ++i) {
        if (tbrMenu->Buttons(i)->isSeparator())
            continue;
        connect(tbrMenu->Buttons(i), &QAction::triggered, this, [this, i] { tbrMenu_ButtonClick(i); });
    }
    CoolBar1->addWidget(tbrMenu);

    auto* spacer = new QWidget(CoolBar1);
    spacer->setObjectName("qt_coolbar_spacer");
    // The expanding spacer pushes the logo toolbar to the right end of the bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    CoolBar1->addWidget(spacer);

    tbrLogo = new ToolBar(CoolBar1);
    tbrLogo->setObjectName("tbrLogo");
    tbrLogo->setIconSize(QSize(96, 36));
    tbrLogo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbrLogo->setMinimumHeight(Px(624));
    QAction* logo = tbrLogo->AddButton(QString(), QString(), ":/nvxwin/images/norvex-logo.png");
    logo->setToolTip("Norvex for Windows");
    // The logo toolbar has one button, and its click is routed by kTbrLogoButton.
    connect(logo, &QAction::triggered, this, [this] { tbrLogo_ButtonClick(kTbrLogoButton); });
    CoolBar1->addWidget(tbrLogo);
}

nlohmann::json frmMain::ReadStatus() {
    try {
        return TheBackend().Status();
    } catch (const std::exception&) {
        return nlohmann::json::object();
    }
}

void frmMain::ApplyLoadStates(const nlohmann::json& status) {
    // With no ticket present, View is disabled in both places; this method never enables anything.
    if (!forms::StatusYes(status, "/support_ticket/present")) {
        tbrMenu->Buttons(tbrMenuButton::kView)->setEnabled(false);
        mnuST[mnuSTItem::kView]->setEnabled(false);
    }
    // The earlier readme text is dropped first, so it does not outlive a status that no longer has
    // one.
    readmeText_.reset();
    if (status.contains("readme"))
        readmeText_ = forms::StatusText(status, "/readme");
    else
        mnuHelp[mnuHelpItem::kReadme]->setEnabled(false);
}

void frmMain::ResetCommandStates() {
    ApplyLoadStates(ReadStatus());
    // An open viewer is deleted before SetViewState(false) unchecks View and disables the ticket
    // commands.
    if (mnuST[mnuSTItem::kView]->isChecked() && view_)
        delete view_;
    SetViewState(false);
}

void frmMain::SetViewState(bool open) {
    // The flag makes the toggled handlers accept these setChecked calls instead of undoing them.
    settingViewState_ = true;
    tbrMenu->Buttons(tbrMenuButton::kView)->setChecked(open);
    mnuST[mnuSTItem::kView]->setChecked(open);
    settingViewState_ = false;
    for (int i : kTicketButtons) tbrMenu->Buttons(i)->setEnabled(open);
    for (int i : kTicketMenuItems) Enable(mnuST[static_cast<size_t>(i)], open);
}

// Captions come from kButtonCaptions by button index. Each minimum width is reset to 0 first so
// that size hints reflect the new text.
void frmMain::SetButtonCaptions(bool shown) {
    std::vector<QWidget*> widgets;
    for (int i = 1; i <= tbrMenu->ButtonCount(); ++i) {
        QAction* button = tbrMenu->Buttons(i);
        if (button->isSeparator())
            continue;
        button->setText(shown ? T(kButtonCaptions[i]) : QString());
        if (QWidget* widget = tbrMenu->widgetForAction(button)) {
            widget->setMinimumWidth(0);
            widgets.push_back(widget);
        }
    }
    // The buttons share one width, that of the widest caption.
    int width = 0;
    for (QWidget* widget : widgets) width = std::max(width, widget->sizeHint().width());
    for (QWidget* widget : widgets) widget->setMinimumWidth(width);
    // Records whether the buttons currently show captions.
    captionsShown_ = shown;
}

void frmMain::FitToolbar() {
    // Captions are always tried first, so widening the window brings them back after they were
    // dropped.
    SetButtonCaptions(true);
    if (NeededToolbarWidth() > width())
        SetButtonCaptions(false);
    // The toolbar's minimum height is set again after the caption change.
    tbrMenu->setMinimumHeight(Px(780));
    CoolBar1->update();
    tbrMenu->update();
}

int frmMain::NeededToolbarWidth() const {
    // The cool bar's own layout adds it up: both toolbars with their buttons, separators,
    // spacing and margins, and the logo. A sum of button widths leaves those out, and the last
    // button then goes behind the overflow arrow.
    // The toolbar's new captions reach the cool bar's layout now, not at the next layout pass.
    tbrMenu->updateGeometry();
    // The layout must be invalidated, or sizeHint would report the width from before the caption
    // change.
    CoolBar1->layout()->invalidate();
    return CoolBar1->sizeHint().width();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Every resize decides again between captions and icons alone.
    FitToolbar();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The readme window and the viewer are deleted here, before the window itself goes.
    if (readme_)
        delete readme_;  // the readme window goes with the main window
    if (view_)
        delete view_;
    event->accept();
}

template <typename Command>
void frmMain::RunCommand(Command&& command) {
    try {
        // The command runs synchronously, so lambdas that capture by reference are used only while
        // their locals exist.
        command();
    } catch (const std::exception& error) {
        // A std::exception shows its own message; anything else shows a fixed text. No exception
        // leaves a slot.
        Ui().MsgBox(error.what(), ui::vbOKOnly | ui::vbInformation, std::string());
    } catch (...) {
        Ui().MsgBox("Unexpected error", ui::vbOKOnly | ui::vbInformation, std::string());
    }
}

// ---- dispatch ----------------------------------------------------------------------------

void frmMain::ShowST() {
    // The viewer is toggled only while the View item is enabled, which means a ticket was present
    // at the last status read.
    if (mnuST[mnuSTItem::kView]->isEnabled())
        tbrMenu_ButtonClick(tbrMenuButton::kView);
}

void frmMain::tbrMenu_ButtonClick(int index) {
    RunCommand([&] {
        switch (index) {
            case tbrMenuButton::kView:
                View_Click();
                break;
            case tbrMenuButton::kComments: {
                frmComments comments(this);
                forms::ShowModal(comments);
                break;
            }
            case tbrMenuButton::kSendMail:
                // Sending the ticket and the BIOS commands are handed to RunLaterCommand with this
                // window.
                RunLaterCommand(LaterCommand::SendSupportTicket, *this);
                break;
            case tbrMenuButton::kSaveAs:
                SaveAs_Click();
                break;
            case tbrMenuButton::kPrint:
                Print_Click();
                break;
            case tbrMenuButton::kBIOSDownload:
                RunLaterCommand(LaterCommand::BIOSDownload, *this);
                break;
            case tbrMenuButton::kBIOSUpdate:
                RunLaterCommand(LaterCommand::BIOSUpdate, *this);
                break;
            case tbrMenuButton::kBIOSInfo:
                RunLaterCommand(LaterCommand::BIOSInfo, *this);
                break;
            case tbrMenuButton::kSupportInfo:
                SupportInfo_Click();
                break;
            default:
                // Index 6, index 10 and any unknown index do nothing.
                break;  // 6 and 10 are separators
        }
    });
}

void frmMain::tbrLogo_ButtonClick(int index) {
    // Only the logo button's index opens About; other indexes are ignored.
    if (index == kTbrLogoButton)
        RunCommand([&] { About_Click(); });
}

void frmMain::mnuMain_Click(int index) {
    if (index == mnuMainItem::kSupportInfo)
        tbrMenu_ButtonClick(tbrMenuButton::kSupportInfo);
}

void frmMain::mnuST_Click(int index) {
    // Update runs inside its own RunCommand and Print Setup catches its own errors. Exit closes
    // the window, which deletes it. Separator slots 8 and 11 fall through to default.
    switch (index) {
        case mnuSTItem::kView:
            tbrMenu_ButtonClick(tbrMenuButton::kView);
            break;
        case mnuSTItem::kComments:
            tbrMenu_ButtonClick(tbrMenuButton::kComments);
            break;
        case mnuSTItem::kSendMail:
            tbrMenu_ButtonClick(tbrMenuButton::kSendMail);
            break;
        case mnuSTItem::kUpdate:
            RunCommand([&] { RunLaterCommand(LaterCommand::UpdateSupportTicket, *this); });
            break;
        case mnuSTItem::kSaveAs:
            tbrMenu_ButtonClick(tbrMenuButton::kSaveAs);
            break;
        case mnuSTItem::kPrintSetup:
            PrintSetup_Click();
            break;
        case mnuSTItem::kPrint:
            tbrMenu_ButtonClick(tbrMenuButton::kPrint);
            break;
        case mnuSTItem::kExit:
            close();
            break;
        default:
            break;
    }
}

void frmMain::mnuBIOS_Click(int index) {
    // Maps each BIOS menu item to its toolbar button, so both paths run the same command.
    static constexpr std::pair<int, int> kButtonOfItem[] = {
        {mnuBIOSItem::kDownload, tbrMenuButton::kBIOSDownload},
        {mnuBIOSItem::kUpdate, tbrMenuButton::kBIOSUpdate},
        {mnuBIOSItem::kInfo, tbrMenuButton::kBIOSInfo}};
    for (const auto& [item, button] : kButtonOfItem)
        if (index == item)
            tbrMenu_ButtonClick(button);
}

void frmMain::mnuNvx_Click(int index) {
    // Each Norvex item hands its command to RunLaterCommand under RunCommand.
    if (index == mnuNvxItem::kUpdate)
        RunCommand([&] { RunLaterCommand(LaterCommand::PackageUpdate, *this); });
    if (index == mnuNvxItem::kInfo)
        RunCommand([&] { RunLaterCommand(LaterCommand::PackageInfo, *this); });
}

void frmMain::mnuTools_Click(int index) {
    if (index == mnuToolsItem::kOptions)
        RunCommand([&] { Options_Click(); });
}

void frmMain::mnuHelp_Click(int index) {
    if (index == mnuHelpItem::kReadme)
        RunCommand([&] { Readme_Click(); });
    if (index == mnuHelpItem::kAbout)
        RunCommand([&] { About_Click(); });
}

// ---- commands ----------------------------------------------------------------------------

void frmMain::View_Click() {
    bool open;
    // A checked View means the viewer is open, so this click closes it. Deleting the viewer takes
    // it out of the stack, and the background shows again.
    if (mnuST[mnuSTItem::kView]->isChecked()) {
        delete view_;
        open = false;
    } else {
        // The ticket is read before the viewer is built. If the read throws, no viewer exists and
        // the View state is unchanged, and RunCommand reports the error.
        const std::string ticket = forms::TicketBytes(TheBackend().Ticket());
        auto* view = new frmView(workspace_);
        view->SetTicketText(ticket);
        workspace_->addWidget(view);
        workspace_->setCurrentWidget(view);
        view_ = view;
        open = true;
    }
    SetViewState(open);
}

void frmMain::SaveAs_Click() {
    // The working directory is remembered because the save dialog may change it.
    const std::filesystem::path remembered = std::filesystem::current_path();
    ui::SaveDialogRequest request;
    request.title = T(txt::kTitleSaveSupportTicketAs).toStdString();
    request.directory = SaveDialogFolder().string();  // the user's documents, never the private folder
    request.fileName = "QMSuppT.txt";
    request.defaultExtension = ".txt";
    request.filter = "Text (*.txt)|*.txt|All Files (*.*)|*.*";
    const auto path = Ui().SaveFileDialog(request);
    // On cancel the directory is restored with the error_code overload, so a failure there is
    // ignored.
    if (!path) {
        std::error_code ignored;
        std::filesystem::current_path(remembered, ignored);
        return;
    }
    // This process writes the copy, as the user who runs it: the file is the user's. The ticket
    // is read as it is now, with the comments saved since the viewer opened.
    const std::string ticket = forms::TicketBytes(TheBackend().Ticket());
    // A failed save throws its error text, and RunCommand shows it.
    if (std::string error; !SaveTicketCopy(ticket, *path, error))
        throw std::runtime_error(error);
    RestoreDirectory(remembered);
}

void frmMain::Print_Click() {
    // The print dialog offers "selection" only when the viewer is open and has a selected part.
    const bool selection = view_ && view_->HasSelection();
    ui::PrintDialogRequest request;
    request.title = T(txt::kToolPrint).toStdString();
    request.selectionAvailable = selection;
    if (!Ui().PrintDialog(request))
        return;
    // Prints the selected part, or otherwise the whole ticket as the backend holds it now,
    // converted from vault form.
    const std::string text = selection ? view_->SelectedPart() : forms::TicketBytes(TheBackend().Ticket());
    Ui().PrintText(forms::FromVault(text).toStdString());
}

void frmMain::PrintSetup_Click() {
    try {
        // Every exception from the print setup dialog is swallowed here, so RunCommand never sees
        // it.
        Ui().PrintSetupDialog(T(txt::kTitlePrintSetup).toStdString());
    } catch (...) {
        // a cancel or any other failure of the setup is ignored
    }
}

void frmMain::SupportInfo_Click() {
    // The flag stops a second Support Info dialog from opening while one is showing. ClearBusy
    // resets it on every exit from the method, throws included.
    if (supportInfoBusy_)
        return;
    supportInfoBusy_ = true;
    struct ClearBusy {
        bool& flag;
        ~ClearBusy() { flag = false; }
    } clear{supportInfoBusy_};
    // The machine's system type picks the form: "MERIDIAN" gets its own variant, and any other
    // value the general one.
    if (forms::StatusText(TheBackend().Status(), "/machine/system_type") == "MERIDIAN") {
        frmSuppInfoMERIDIAN info(this);
        forms::ShowModal(info);
    } else {
        frmSuppInfo info(this);
        forms::ShowModal(info);
    }
}

void frmMain::Readme_Click() {
    // The readme window is built once and reused. Its text is refreshed from readmeText_ when
    // there is one and otherwise left as it was.
    if (!readme_)
        readme_ = new frmReadme(this);
    if (readmeText_)
        readme_->txtOut->setPlainText(QString::fromStdString(*readmeText_));
    readme_->show();
    readme_->raise();
}

void frmMain::About_Click() {
    frmAbout about(this);
    forms::ShowModal(about);
}

void frmMain::Options_Click() {
    frmOptions options(this);
    forms::ShowModal(options);
}

void frmMain::UpdateClock() {
    // Shows the current time in the system locale's short format; the timer calls this once a
    // second.
    StatusClock->setText(QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
}

}  // namespace nvxwin
