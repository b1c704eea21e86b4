#pragma once
// NVXWIN_SCREENSHOT_DIR=FOLDER makes the program save "splash.png", "main.png" (the main window
// once start-up is done), "viewer.png" (the support-ticket viewer, when it is open),
// "main-wide.png" (the same, 900 pixels wide: the toolbar captions fit) and pictures of the
// dialogs (the progress and error windows and a failed update's error box, with sample values)
// into FOLDER, and quit: the demo's and the user guide's pictures on a machine without a display.
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

namespace nvxwin {

class frmMain;

class ScreenshotMode {
public:
    // Null without the variable. Made before Main, so that it sees the splash being shown.
    static std::unique_ptr<ScreenshotMode> FromEnvironment();

    // Once the main window is exposed: its pictures and the dialogs', then the event loop quits.
    // When that has not happened within a generous bound, the loop quits with the reason on stderr.
    void TakeWhenShown(frmMain& main);

    // 0 when every picture was saved; else 1, the reasons already written to stderr.
    int ExitCode() const { return failed_ ? 1 : 0; }

private:
    explicit ScreenshotMode(QString folder);
    void TakeMainAndDialogs(frmMain& main);
    void Save(QWidget& widget, const QString& file);
    void Fail(const std::string& reason);

    QString folder_;
    bool splashTaken_ = false;
    bool failed_ = false;
    QTimer giveUp_;
};

}  // namespace nvxwin
