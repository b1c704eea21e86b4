/*
 * Answers the UI services from scripted queues for tests and records every request, so a test can
 * check what was asked. Each call takes the front of its queue and falls back to a fixed default
 * once the queue is empty; the print and page setup dialogs share one answer queue. Printed text
 * is kept and, when a PDF path is set, also rendered through the same plain-text printer the Qt
 * service uses.
 */
#include "nvxwin/ui/ScriptedUi.h"

#include <QPrinter>
#include <filesystem>

#include "nvxwin/ui/TextPrinter.h"

namespace nvxwin::ui {

// Gives the button a real box would make default, using the same rows and masks as the Qt message
// box; e.g. Yes/No with a default field of 1 gives vbNo.
int DefaultAnswer(int style) {
    static const std::vector<std::vector<int>> buttons = {
        {vbOK},        {vbOK, vbCancel},    {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel},
        {vbYes, vbNo}, {vbRetry, vbCancel},
    };
    const auto kind = static_cast<size_t>(style & kButtonsMask);
    const auto& row = kind < buttons.size() ? buttons[kind] : buttons[0];
    const auto index = static_cast<size_t>((style & kDefaultMask) >> 8);
    return row[index < row.size() ? index : 0];
}

int ScriptedUi::MsgBox(const std::string& prompt, int style, const std::string& title) {
    messages.push_back({prompt, style, title});
    if (onMessage) {
        // An answer of 0 from the callback counts as no answer, so the queue or the default
        // decides.
        if (const int answer = onMessage(messages.back()))
            return answer;
    }
    if (messageAnswers.empty())
        return DefaultAnswer(style);
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUi::SaveFileDialog(const SaveDialogRequest& request) {
    saveRequests.push_back(request);
    // With nothing scripted, the save dialog acts as cancelled.
    if (saveAnswers.empty())
        return std::nullopt;
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    // As the real dialog does, a bare name is a file in the folder the dialog showed.
    if (answer && !request.directory.empty() && !std::filesystem::path(*answer).is_absolute())
        answer = (std::filesystem::path(request.directory) / *answer).string();
    return answer;
}

bool ScriptedUi::PrintDialog(const PrintDialogRequest& request) {
    printRequests.push_back(request);
    // With no scripted answer, the dialog counts as accepted.
    if (printAnswers.empty())
        return true;
    const bool answer = printAnswers.front();
    printAnswers.pop_front();
    return answer;
}

bool ScriptedUi::PrintSetupDialog(const std::string& title) {
    printSetupTitles.push_back(title);
    if (printAnswers.empty())
        return true;
    const bool answer = printAnswers.front();
    printAnswers.pop_front();
    return answer;
}

void ScriptedUi::PrintText(const std::string& text) {
    printed.push_back(text);
    // Without a PDF path the text is only recorded.
    if (pdfPath.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdfPath));
    PrintPlainText(printer, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace nvxwin::ui
