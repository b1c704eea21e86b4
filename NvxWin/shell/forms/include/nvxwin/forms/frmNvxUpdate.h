#pragma once
// The window shown while a downloaded package update installs: half a second after it loads it
// runs the installer command line and waits for it (the bar only animates), then reloads
// everything the update may have changed (the readme, the machine-information aggregate, the
// main window's command states), shows the installer's message in an error box when it failed,
// and hides. The installer cannot be interrupted from here.
#include <QDialog>
#include <string>
#include <utility>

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

// The installer command line split at its first space into the program and its arguments;
// without a space the whole text is the program.
std::pair<std::string, std::string> SplitCommandLine(const std::string& commandLine);

// Runs the installer and waits for it. Empty when it installed; otherwise its message for the
// user: the text of its exit code (1731-1734), or "Error installing files." with what went wrong
// for a program that could not run, crashed or gave a code of its own.
std::string InstallerFailure(const std::string& program, const std::string& arguments);

}  // namespace nvxwin
