#pragma once
// The window shown while a downloaded package update installs: half a second after it loads it
// runs the installer command line and waits for it (the bar only animates), then reloads
// everything the update may have changed (the readme, the machine-information aggregate, the
// main window's command states), shows the installer's message in an error box when it failed,
// and hides. The installer cannot be interrupted from here.
#include <QDialog>
#include <string>
#include <utility>

#include "nvxwin/net/WebTransfers.h"

class QLabel;
class QProgressBar;

namespace nvxwin {

namespace ui {
class Timer;
}

class frmNvxUpdate : public QDialog {
    Q_OBJECT
public:
    explicit frmNvxUpdate(QWidget* parent = nullptr);  // load: both timers start

    std::string NvxUpdateCommandLine;  // set by the caller before showing

    QLabel* Label1 = nullptr;  // "Processing files..."
    QLabel* Label2 = nullptr;  // "Please wait..."
    QProgressBar* ProgressBar1 = nullptr;
    ui::Timer* tmrStartAction = nullptr;
    ui::Timer* tmrAnimate = nullptr;

    void tmrStartAction_Timer();
    void tmrAnimate_Timer();

    void reject() override;  // no control box, no Cancel: Escape does nothing

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace nvxwin
