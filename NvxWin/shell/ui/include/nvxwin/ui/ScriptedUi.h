#pragma once
// The test double of the UI seam: every question is answered from a script the test sets up
// before it clicks, and everything shown, printed or copied is recorded.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nvxwin/ui/UiServices.h"

namespace nvxwin::ui {

class ScriptedUi : public UiServices {
public:
    struct Message {
        std::string prompt;
        int style = 0;
        std::string title;
    };

    // Answers for the next message boxes, in order. When the script runs dry a box answers its
    // default button, as pressing Enter would.
    std::deque<int> messageAnswers;
    // Called for each message box before the script is consulted; a non-zero result answers it.
    // Lets a test act while a modal question is up (for example press Cancel somewhere).
    std::function<int(const Message&)> onMessage;
    std::vector<Message> messages;

    // Paths for the next save dialogs; nothing (or a dry script) means the user cancelled. A
    // bare name is taken in the request's directory, as the real dialog would.
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<SaveDialogRequest> saveRequests;

    // Answers for the next print and print-setup dialogs; a dry script answers OK.
    std::deque<bool> printAnswers;
    std::vector<PrintDialogRequest> printRequests;
    std::vector<std::string> printSetupTitles;
    // Every document printed. With `pdfPath` set, documents are also printed for real into
    // that PDF file through Qt's printer.
    std::vector<std::string> printed;
    std::string pdfPath;

    std::string clipboard;
    std::string selection;  // the mouse selection
    int beeps = 0;

    int MsgBox(const std::string& prompt, int style, const std::string& title) override;
    std::optional<std::string> SaveFileDialog(const SaveDialogRequest& request) override;
    bool PrintDialog(const PrintDialogRequest& request) override;
    bool PrintSetupDialog(const std::string& title) override;
    void PrintText(const std::string& text) override;
    std::string ClipboardText() override { return clipboard; }
    std::string SelectionText() override { return selection; }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    void Beep() override { ++beeps; }
    void SetOwnerWindow(QWidget*) override {}
};

// The answer of a message box's default button for `style` (vbDefaultButton1..3 over its buttons).
int DefaultAnswer(int style);

}  // namespace nvxwin::ui
