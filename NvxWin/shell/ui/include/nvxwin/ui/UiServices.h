#pragma once
// Every modal question the program asks and every service it borrows from the desktop goes
// through this one seam: message boxes, the file-save dialog, the print and print-setup dialogs,
// printing of text, the clipboard and the beep. The Qt implementation shows real dialogs; tests
// install the scripted double and answer each question themselves.
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace nvxwin::ui {

// Message-box styles and answers, with the values of the classic message-box call so that a
// style reads as "buttons + icon + default button".
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7
};

constexpr int kButtonsMask = 0x0F;
constexpr int kIconMask = 0xF0;
constexpr int kDefaultMask = 0xF00;

// The file-save dialog's settings. `filter` uses the "Text (*.txt)|*.txt|All Files (*.*)|*.*" form.
// `directory` is where the dialog opens (empty: its own choice); a file name chosen there comes
// back as a whole path.
struct SaveDialogRequest {
    std::string title;
    std::string directory;
    std::string fileName;
    std::string defaultExtension;
    std::string filter;
};

// The print dialog: with `selectionAvailable` the selection choice is offered and preselected,
// otherwise it is disabled.
struct PrintDialogRequest {
    std::string title;
    bool selectionAvailable = false;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // Texts are UTF-8. Answers one of MsgBoxResult; closing the box answers the Cancel (or the
    // only) button, as the desktop does.
    virtual int MsgBox(const std::string& prompt, int style, const std::string& title) = 0;

    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> SaveFileDialog(const SaveDialogRequest& request) = 0;

    // False when the user cancelled. On OK the chosen printer is kept for PrintText.
    virtual bool PrintDialog(const PrintDialogRequest& request) = 0;
    virtual bool PrintSetupDialog(const std::string& title) = 0;

    // Prints `text` (UTF-8) as one document on the printer chosen last and ends the document.
    // Throws std::runtime_error with a description when printing fails.
    virtual void PrintText(const std::string& text) = 0;

    virtual std::string ClipboardText() = 0;
    // The mouse selection that the X11 middle click pastes; empty where the desktop has none.
    virtual std::string SelectionText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;

    // The short warning tone for a refused key.
    virtual void Beep() = 0;

    // The window that modal dialogs are centred on; may be null.
    virtual void SetOwnerWindow(QWidget* owner) = 0;
};

// The services the program uses. Until one is installed, a Qt implementation is made on first use.
UiServices& Ui();
// Installs `services` (tests: the scripted double); empty restores the Qt implementation.
void SetUi(std::shared_ptr<UiServices> services);

std::shared_ptr<UiServices> MakeQtUiServices();

}  // namespace nvxwin::ui
