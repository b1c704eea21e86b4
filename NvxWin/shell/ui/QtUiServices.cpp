/*
 * Implements the UI services on Qt: message boxes built from the style flags, the save, print and
 * page setup dialogs, plain-text printing, and clipboard access. Every dialog is parented to the
 * window set with SetOwnerWindow, which the QPointer drops once that window is destroyed. Ui()
 * creates this Qt implementation on first use unless SetUi installed another, and after
 * SetUi(nullptr) the next Ui() call creates a fresh one.
 */
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/TextPrinter.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin::ui {
namespace {

// Decodes as UTF-8 with the explicit length rather than up to a terminating null.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text table's captions of the standard buttons, in the user's language. Buttons the table
// has no text for (Abort, Retry, Ignore) keep Qt's own caption, which Qt's translations cover.
void CaptionFromTable(QAbstractButton* button, QMessageBox::StandardButton kind) {
    static const std::pair<QMessageBox::StandardButton, long> numbers[] = {
        {QMessageBox::Ok, txt::kButtonOK},
        {QMessageBox::Cancel, txt::kButtonCancel},
        {QMessageBox::Yes, txt::kWordYes},
        {QMessageBox::No, txt::kWordNo}};
    // A kind not in the table, or a number with no text, leaves the caption as Qt set it.
    for (const auto& [standard, number] : numbers)
        if (standard == kind)
            if (const auto text = FindText(number))
                button->setText(Q(*text));
}

// "Text (*.txt)|*.txt|All Files (*.*)|*.*" -> "Text (*.txt);;All Files (*.*)": the pairs'
// descriptions already carry their patterns.
QString QtFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    QStringList descriptions;
    // Only the even-indexed parts, the descriptions, are kept, and a trailing description with no
    // pattern after it is dropped; e.g. "A|*.a|B" gives "A".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) descriptions << parts[i];
    return descriptions.join(";;");
}

class QtUiServices : public UiServices {
public:
    int MsgBox(const std::string& prompt, int style, const std::string& title) override {
        QMessageBox box(Icon(style), Q(title), Q(prompt), QMessageBox::NoButton, owner_);
        struct Choice {
            QMessageBox::StandardButton button;
            int answer;
        };
        // A row's index is the button kind taken from the style, and its entries list that kind's
        // buttons in order, so the default field can index into the row.
        static const std::vector<std::vector<Choice>> rows = {
            {{QMessageBox::Ok, vbOK}},
            {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}},
            {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}},
            {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}},
            {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}},
            {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}},
        };
        // An unknown button kind falls back to OK alone.
        const auto kind = static_cast<size_t>(style & kButtonsMask);
        const auto& row = kind < rows.size() ? rows[kind] : rows[0];
        for (const auto& choice : row) CaptionFromTable(box.addButton(choice.button), choice.button);
        // The default field, shifted down by 8, is a position in the row; e.g. 1 in the
        // Yes/No/Cancel row makes No the default, and a position past the row's end picks the
        // first button.
        const auto index = static_cast<size_t>((style & kDefaultMask) >> 8);
        box.setDefaultButton(row[index < row.size() ? index : 0].button);
        // The close box answers Cancel where there is one, else the only button.
        box.setEscapeButton(row.back().button == QMessageBox::Cancel || row.size() == 1
                                ? row.back().button
                                : QMessageBox::NoButton);
        // exec returns the clicked standard button.
        const auto clicked = box.exec();
        for (const auto& choice : row)
            if (choice.button == clicked)
                return choice.answer;
        // Any result that matches no button answers as the row's last button.
        return row.back().answer;
    }

    std::optional<std::string> SaveFileDialog(const SaveDialogRequest& request) override {
        QFileDialog dialog(owner_, Q(request.title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QtFilter(request.filter));
        dialog.setDefaultSuffix(
            Q(request.defaultExtension).remove(0, request.defaultExtension.rfind('.', 0) == 0 ? 1 : 0));
        // An empty directory leaves the dialog at its own start folder.
        if (!request.directory.empty())
            dialog.setDirectory(Q(request.directory));
        dialog.selectFile(Q(request.fileName));
        // Cancel, or an accept with no file chosen, gives nullopt.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first().toStdString();
    }

    bool PrintDialog(const PrintDialogRequest& request) override {
        QPrintDialog dialog(&Printer(), owner_);
        dialog.setWindowTitle(Q(request.title));
        dialog.setOption(QAbstractPrintDialog::PrintSelection, request.selectionAvailable);
        // With a selection, the dialog opens set to print just the selection; otherwise it prints
        // all pages.
        Printer().setPrintRange(request.selectionAvailable ? QPrinter::Selection : QPrinter::AllPages);
        return dialog.exec() == QDialog::Accepted;
    }

    bool PrintSetupDialog(const std::string& title) override {
        QPageSetupDialog dialog(&Printer(), owner_);
        dialog.setWindowTitle(Q(title));
        return dialog.exec() == QDialog::Accepted;
    }

    // Prints on the shared printer, so the page setup and print dialog choices apply.
    void PrintText(const std::string& text) override { PrintPlainText(Printer(), Q(text)); }

    std::string ClipboardText() override { return QApplication::clipboard()->text().toStdString(); }
    std::string SelectionText() override {
        QClipboard* clipboard = QApplication::clipboard();
        // Platforms without a primary selection give an empty text rather than the clipboard's.
        return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection).toStdString()
                                              : std::string();
    }
    void SetClipboardText(const std::string& text) override { QApplication::clipboard()->setText(Q(text)); }
    void Beep() override { QApplication::beep(); }
    void SetOwnerWindow(QWidget* owner) override { owner_ = owner; }

private:
    static QMessageBox::Icon Icon(int style) {
        switch (style & kIconMask) {
            case vbCritical:
                return QMessageBox::Critical;
            case vbQuestion:
                return QMessageBox::Question;
            case vbExclamation:
                return QMessageBox::Warning;
            case vbInformation:
                return QMessageBox::Information;
            default:
                return QMessageBox::NoIcon;
        }
    }

    // One printer for the run, so the setup and the print dialogs share their choices.
    QPrinter& Printer() {
        // The printer is created in high resolution on first use.
        if (!printer_)
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *printer_;
    }

    QPointer<QWidget> owner_;
    std::unique_ptr<QPrinter> printer_;
};

std::shared_ptr<UiServices>& Installed() {
    static std::shared_ptr<UiServices> services;
    return services;
}

}  // namespace

std::shared_ptr<UiServices> MakeQtUiServices() {
    return std::make_shared<QtUiServices>();
}

UiServices& Ui() {
    if (!Installed())
        Installed() = MakeQtUiServices();
    return *Installed();
}

void SetUi(std::shared_ptr<UiServices> services) {
    Installed() = std::move(services);
}

}  // namespace nvxwin::ui
