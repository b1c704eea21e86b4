/*
 * Saves PNG pictures of the splash, the main window and each dialog into the folder named by
 * NVXWIN_SCREENSHOT_DIR, then quits the application. FromEnvironment builds the mode and registers
 * the splash capture. TakeWhenShown then waits for the main window's first exposure, or gives up
 * after kGiveUpAfter, and queues TakeMainAndDialogs. Every picture goes through Save, which grabs
 * the widget. A failure goes to Fail, which logs to standard error and sets failed_ without
 * stopping the run, so the later pictures are still attempted.
 */
#include "nvxwin/startup/ScreenshotMode.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmAbout.h"
#include "nvxwin/forms/frmBIOSDownLoad.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmBIOSPwd.h"
#include "nvxwin/forms/frmComments.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/forms/frmLogon.h"
#include "nvxwin/forms/frmMain.h"
#include "nvxwin/forms/frmNvxInfo.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/forms/frmProcessing.h"
#include "nvxwin/forms/frmSendST.h"
#include "nvxwin/forms/frmSuppInfo.h"
#include "nvxwin/forms/frmUpdateBIOS.h"
#include "nvxwin/startup/ShownStamp.h"
#include "nvxwin/texts/Texts.h"

namespace nvxwin {
namespace {

using forms::T;

// Far beyond a slow start under a sanitizer; reached only when a window never appears.
constexpr std::chrono::seconds kGiveUpAfter(60);

using Saver = std::function<void(QWidget&, const QString& file)>;

// Builds the dialog on the stack with the main window as its parent and lets prepare fill in
// sample content. It then shows the dialog and runs pending events so the dialog is painted before
// the grab. The dialog is destroyed on return, so each picture shows one dialog alone.
template <typename Dialog>
void SaveDialog(const Saver& save, QWidget& owner, const QString& file,
                const std::function<void(Dialog&)>& prepare = {}) {
    Dialog dialog(&owner);
    if (prepare)
        prepare(dialog);
    dialog.show();
    QApplication::processEvents();
    save(dialog, file);
}

}  // namespace

std::unique_ptr<ScreenshotMode> ScreenshotMode::FromEnvironment() {
    const char* folder = std::getenv("NVXWIN_SCREENSHOT_DIR");
    // Without the variable, screenshot mode stays off and the caller gets null.
    if (!folder)
        return nullptr;
    std::unique_ptr<ScreenshotMode> mode(new ScreenshotMode(QString::fromLocal8Bit(folder)));
    // The callback holds a raw pointer to the mode, so the mode must outlive the splash's first
    // exposure. splashTaken_ is checked later by TakeMainAndDialogs.
    WhenFirstExposed("frmSplash", [mode = mode.get()](QWidget& splash) {
        mode->Save(splash, "splash.png");
        mode->splashTaken_ = true;
    });
    return mode;
}

ScreenshotMode::ScreenshotMode(QString folder) : folder_(std::move(folder)) {}

void ScreenshotMode::TakeWhenShown(frmMain& main) {
    QPointer<frmMain> guarded(&main);
    // Queued: the pictures of the dialogs run event loops, which an event filter must not.
    const auto take = [this, guarded] {
        // giveUp_ is stopped first so its timeout cannot fire while the dialogs run their event
        // loops. The QPointer skips the pictures if the main window was deleted in the meantime,
        // and the application quits either way.
        QTimer::singleShot(0, [this, guarded] {
            giveUp_.stop();
            if (guarded)
                TakeMainAndDialogs(*guarded);
            QApplication::quit();
        });
    };
    // The start-up may have painted the window already (it repaints while the service answers).
    if (main.windowHandle() && main.windowHandle()->isExposed())
        take();
    else
        WhenFirstExposed("frmMain", [take](QWidget&) { take(); });
    // If the main window never appears within kGiveUpAfter, the run is marked failed and quits
    // instead of waiting forever.
    giveUp_.setSingleShot(true);
    QObject::connect(&giveUp_, &QTimer::timeout, [this] {
        Fail("the main window was not shown within " + std::to_string(kGiveUpAfter.count()) + " s");
        QApplication::quit();
    });
    giveUp_.start(kGiveUpAfter);
}

void ScreenshotMode::TakeMainAndDialogs(frmMain& main) {
    if (!splashTaken_)
        Fail("the splash window was never shown: no splash.png");
    Save(main, "main.png");
    if (main.View())
        Save(*main.View(), "viewer.png");
    // A second, wider picture at 900 by 560 pixels. processEvents lets the new layout paint before
    // the grab.
    main.resize(900, 560);
    QApplication::processEvents();
    Save(main, "main-wide.png");

    const Saver save = [this](QWidget& widget, const QString& file) { Save(widget, file); };
    SaveDialog<frmAbout>(save, main, "about.png");
    SaveDialog<frmComments>(save, main, "comments.png");
    SaveDialog<frmOptions>(save, main, "options.png");
    SaveDialog<frmSuppInfoMERIDIAN>(save, main, "support-info.png");
    SaveDialog<frmSendST>(save, main, "send.png");
    // Fixed sample values, so the progress and connection-error pictures show filled-in dialogs
    // rather than empty ones.
    SaveDialog<frmProcessing>(save, main, "processing.png",
                              [](frmProcessing& w) { w.ProgressBar1->setValue(420); });
    SaveDialog<frmConnectionError>(save, main, "connection-error.png", [](frmConnectionError& w) {
        w.lblErrorType->setText(T(txt::kMsgSendSupportTicketFailed));
        w.txtDetails->setPlainText("SMTP : Connection Error - (Couldn't connect to server) 127.0.0.1:25");
    });
    SaveDialog<frmLogon>(save, main, "logon.png");
    SaveDialog<frmBIOSDownLoad>(save, main, "download.png");
    SaveDialog<frmBIOSInfo>(save, main, "bios-info.png");
    SaveDialog<frmUpdateBIOS>(save, main, "update-bios.png");
    SaveDialog<frmBIOSPwd>(save, main, "bios-password.png",
                           [](frmBIOSPwd& w) { w.FormCaption = txt::kTitleUpdateBIOS; });
    SaveDialog<frmNvxInfo>(save, main, "package-info.png");

    // The error box of an update that failed, as the package update shows it on a full Vault.
    QMessageBox failed(QMessageBox::Critical, T(txt::kTitleError),
                       T(txt::kTitleUpdateFailed) + "\n" + T(txt::kMsgUtilityPartitionFull), QMessageBox::Ok,
                       &main);
    failed.show();
    QApplication::processEvents();
    Save(failed, "update-failed.png");
}

// A failed grab or write only marks the run failed. That picture is skipped and the caller goes on
// with the rest.
void ScreenshotMode::Save(QWidget& widget, const QString& file) {
    const QString path = QDir(folder_).filePath(file);
    if (!widget.grab().save(path))
        Fail("cannot save " + path.toStdString());
}

void ScreenshotMode::Fail(const std::string& reason) {
    std::cerr << "NvxWin: screenshots: " << reason << "\n";
    failed_ = true;
}

}  // namespace nvxwin
