#pragma once
// The input rules of a text field: one filter for every way text can enter it (typed keys, an
// input method, the paste keys, the context menu's Paste, the X11 middle click and a drop), and
// a maximum length that limits only what the user enters (text set by the program is never cut).
// Works on a QLineEdit or a QPlainTextEdit; a line break in a multi-line field counts as two
// characters (CR LF), as the ticket stores it.
#include <QObject>
#include <QString>
#include <functional>

class QDropEvent;
class QMouseEvent;
class QWidget;

namespace nvxwin::forms {

class FieldInput : public QObject {
    Q_OBJECT
public:
    // How the text arrives: typed (keys, an input method) or pasted (the clipboard, the mouse
    // selection, a drop), since the rules of the two may differ.
    enum class Entry { Typed, Pasted };

    // Installs itself on `field`, which owns it.
    FieldInput(QWidget* field, int maxLength);

    // The field's rule: false refuses the text as a whole (the rule beeps where it wants). Keys
    // without text (moves, deletions, the window's keys) do not come here.
    std::function<bool(const QString& text, Entry how)> Filter;

    // Pastes the clipboard as the paste keys do.
    void Paste();

    int MaxLength() const { return maxLength_; }
    // The field's length as the user's limit counts it.
    int Length() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int SelectedLength() const;
    // Pasted text: through the filter, cut to what fits, inserted at the cursor.
    void InsertPasted(QString text);
    void Insert(const QString& text);
    void MoveCursorTo(const QPoint& position);
    bool OnKey(QEvent* event);
    bool OnMiddleButton(QMouseEvent* event);
    bool OnDrop(QObject* target, QDropEvent* event);
    void ShowContextMenu(const QPoint& position);

    QWidget* field_;
    QWidget* surface_;  // where the mouse and drops arrive: the field, or its viewport
    int maxLength_;
};

}  // namespace nvxwin::forms
