#pragma once
// The input rules of a text field as the user types or pastes: a maximum length that limits
// only what the user enters (text set by the program is never cut), a filter of typed keys and
// a check of pasted text. Works on a QLineEdit or a QPlainTextEdit; a line break in a multi-line
// field counts as two characters (CR LF), as the ticket stores it.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QKeyEvent;
class QWidget;

namespace nvxwin::forms {

class FieldInput : public QObject {
    Q_OBJECT
public:
    // Installs itself on `field`, which owns it.
    FieldInput(QWidget* field, int maxLength);

    // Sees every key before the field: false refuses it. The paste keys come here too.
    std::function<bool(const QKeyEvent& key)> KeyFilter;
    // Sees the clipboard text (UTF-8) of a paste: false refuses the paste as a whole.
    std::function<bool(const std::string& text)> PasteFilter;
    // Sees the text an input method commits: false refuses it.
    std::function<bool(const QString& text)> CommitFilter;

    // Pastes the clipboard (through the UI seam) as the paste key would.
    void Paste();

    int MaxLength() const { return maxLength_; }
    // The field's length as the user's limit counts it.
    int Length() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int SelectedLength() const;
    void Insert(const QString& text);
    void ShowContextMenu(const QPoint& position);

    QWidget* field_;
    int maxLength_;
};

}  // namespace nvxwin::forms
