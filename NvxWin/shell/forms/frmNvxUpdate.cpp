/*
 * Shows a progress dialog while the package update command line runs as an installer. The
 * constructor starts two 500 ms timers. The start timer fires once, runs the installer and waits
 * for its failure text, then reloads the readme and vault information, resets the main window's
 * commands and reports any failure. After that it stops the animation, fills the bar and hides the
 * dialog. The animation timer steps the bar forward and wraps it back to the start. Rejects and
 * close events do nothing, so the dialog ends only when the start timer hides it.
 */
#include "nvxwin/forms/frmNvxUpdate.h"

#include <unistd.h>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/net/InstallerRun.h"
#include "nvxwin/state/AppState.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/LocalizeForm.h"
#include "nvxwin/ui/Timer.h"

namespace nvxwin {

using forms::Px;
using forms::SetTag;

frmNvxUpdate::frmNvxUpdate(QWidget* parent) : QDialog(parent) {
    setObjectName("frmNvxUpdate");
    SetTag(this, "1503");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(Px(4500), Px(1500));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    SetTag(Label1, "1728");
    Label1->setGeometry(12, 10, width() - 24, 18);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    SetTag(Label2, "1704");
    Label2->setGeometry(12, 30, width() - 24, 18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // The range is 0 to 1000, and each animation tick adds 10.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(12, 56, width() - 24, 18);

    LocalizeForm(this);

    tmrStartAction = new ui::Timer(this);
    connect(tmrStartAction, &ui::Timer::Tick, this, [this] { tmrStartAction_Timer(); });
    tmrStartAction->Interval(500);
    tmrAnimate = new ui::Timer(this);
    connect(tmrAnimate, &ui::Timer::Tick, this, [this] { tmrAnimate_Timer(); });
    tmrAnimate->Interval(500);
    tmrStartAction->Enabled(true);
    tmrAnimate->Enabled(true);
}

void frmNvxUpdate::tmrStartAction_Timer() {
    // The timer is disabled first, so the installer runs only once.
    tmrStartAction->Enabled(false);
    const auto [program, arguments] = SplitCommandLine(NvxUpdateCommandLine);
    const std::string failure = InstallerFailure(program, arguments);

    // Everything the update may have replaced is read again, after a failure too: the windows
    // then show what the Vault really holds.
    LoadReadmeFile();
    ReplaceVaultInfo();
    // The main window, when there is one, reads the status again and closes its viewer.
    if (frmMain* main = MainForm())
        main->ResetCommandStates();
    // An empty failure text means the installer succeeded; any other text is shown after the title
    // on a new line.
    if (!failure.empty())
        forms::ErrorBox(LoadText(txt::kTitleUpdateFailed) + "\r\n" + failure);

    tmrAnimate->Enabled(false);
    // The bar is shown full just before the dialog hides.
    ProgressBar1->setValue(ProgressBar1->maximum());
    hide();
}

void frmNvxUpdate::tmrAnimate_Timer() {
    int value = ProgressBar1->value() + 10;
    // The bar wraps at its maximum: 990 + 10 = 1000 goes back to 0.
    if (value >= ProgressBar1->maximum())
        value = ProgressBar1->minimum();
    ProgressBar1->setValue(value);
}

// An empty reject makes Escape do nothing.
void frmNvxUpdate::reject() {}

void frmNvxUpdate::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace nvxwin
