#pragma once
// The support-ticket viewer: the main window's one child, without border or caption, filling
// the main window's client area. Not localized.
#include <QWidget>
#include <string>

class QPlainTextEdit;

namespace nvxwin {

class frmView : public QWidget {
    Q_OBJECT
public:
    // Empty; the main window gives it the ticket (SetTicketText).
    explicit frmView(QWidget* parent = nullptr);

    QPlainTextEdit* txtContainer = nullptr;

    // Shows the support-ticket text (Vault bytes) in txtContainer.
    void SetTicketText(const std::string& text);
    const std::string& TicketText() const { return text_; }

    // Exactly the characters of the ticket text that the selection covers (a line break shown
    // as one character stands for the CR LF of the text); empty without a selection.
    std::string SelectedPart() const;
    bool HasSelection() const;

private:
    std::string text_;
};

// The part of `text` that positions [start, start + length) of a text box holding it cover: the
// text box counts CR LF, a lone CR and a lone LF each as one line break.
std::string TextBoxRange(const std::string& text, int start, int length);

}  // namespace nvxwin
