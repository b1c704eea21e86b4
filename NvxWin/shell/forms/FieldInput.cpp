/*
 * Enforces a length limit and an optional Filter on a QLineEdit or QPlainTextEdit by filtering its
 * events. Keys, input-method commits, pastes, middle clicks and drops are checked against
 * maxLength_, with a line break counting as two characters; returning true from eventFilter
 * swallows the event. Pasted, dropped and middle-clicked text all pass InsertPasted, which
 * normalizes breaks, asks Filter and cuts the text to the room left. Mouse and drop events of a
 * multi-line field arrive on its viewport, so surface_ is watched as well.
 */
#include "nvxwin/forms/FieldInput.h"

#include <QAction>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <memory>

#include "nvxwin/ui/UiServices.h"

namespace nvxwin::forms {
namespace {

// Length with a line break counted as CR LF.
int CountedLength(const QString& text) {
    // "a\nb" counts 3 + 1 = 4.
    return static_cast<int>(text.size() + text.count(QLatin1Char('\n')));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool Printable(const QString& text) {
    // Control characters and DEL, which keys like Backspace produce, are not printable, so they
    // never count against the limit or reach Filter.
    return !text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() != 127;
}

}  // namespace

FieldInput::FieldInput(QWidget* field, int maxLength)
    : QObject(field), field_(field), surface_(field), maxLength_(maxLength) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(field))
        surface_ = box->viewport();
    field->installEventFilter(this);
    if (surface_ != field)
        surface_->installEventFilter(this);
    // The context menu's Paste goes through the filter like the paste keys.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(field, &QWidget::customContextMenuRequested, this, &FieldInput::ShowContextMenu);
}

int FieldInput::Length() const {
    if (auto* line = qobject_cast<QLineEdit*>(field_))
        return static_cast<int>(line->text().size());
    if (auto* box = qobject_cast<QPlainTextEdit*>(field_))
        return CountedLength(box->toPlainText());
    return 0;
}

int FieldInput::SelectedLength() const {
    if (auto* line = qobject_cast<QLineEdit*>(field_))
        return static_cast<int>(line->selectedText().size());
    if (auto* box = qobject_cast<QPlainTextEdit*>(field_)) {
        QString selected = box->textCursor().selectedText();
        // A selection reports its breaks as the paragraph separator; as LF, CountedLength counts
        // each as two, like Length does.
        selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return CountedLength(selected);
    }
    return 0;
}

void FieldInput::Insert(const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        QString single = text;
        // A line field holds no breaks: CR is dropped and LF becomes a blank, so "a\r\nb" goes in
        // as "a b".
        single.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        line->insert(single);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(field_)) {
        box->insertPlainText(text);
    }
}

void FieldInput::InsertPasted(QString text) {
    // All breaks become LF first, so a CR LF is not counted as four.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty() || (Filter && !Filter(text, Entry::Pasted)))
        return;
    // What does not fit is cut off, as the field's limit does.
    const int room = maxLength_ - (Length() - SelectedLength());
    while (!text.isEmpty() && CountedLength(text) > room) text.chop(1);
    // Room is the limit minus the text that stays: with limit 10, 8 characters and 3 selected,
    // room is 5, and "abc\ndef" (counted 8) is chopped to "abc\n". An empty remainder still
    // replaces a selection, deleting it.
    if (!text.isEmpty() || SelectedLength() > 0)
        Insert(text);
}

void FieldInput::Paste() {
    InsertPasted(FromUtf8(ui::Ui().ClipboardText()));
}

void FieldInput::MoveCursorTo(const QPoint& position) {
    if (auto* line = qobject_cast<QLineEdit*>(field_))
        line->setCursorPosition(line->cursorPositionAt(position));
    else if (auto* box = qobject_cast<QPlainTextEdit*>(field_))
        box->setTextCursor(box->cursorForPosition(position));
}

bool FieldInput::OnKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The paste keys are taken over entirely, so pasted text always gets the filter and the cut to
    // size.
    if (key->matches(QKeySequence::Paste)) {
        Paste();
        return true;
    }
    const QString text = key->text();
    const bool lineBreak = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool multiLine = qobject_cast<QPlainTextEdit*>(field_) != nullptr;
    int added = 0;
    if (lineBreak && multiLine) {
        added = 2;
    } else if (Printable(text)) {
        if (Filter && !Filter(text, Entry::Typed))
            return true;
        added = CountedLength(text);
    }
    // True swallows a key that would overrun: with limit 5, five characters and none selected, a
    // typed letter gives 6 and is dropped; with one selected it gives 5 and passes. Keys adding
    // nothing always pass.
    return added > 0 && Length() - SelectedLength() + added > maxLength_;
}

// The X11 middle click pastes the mouse selection where it clicks: here through the filter.
bool FieldInput::OnMiddleButton(QMouseEvent* event) {
    // Every middle-button event is swallowed, so the field's own selection paste never runs; the
    // insertion happens once, on release.
    if (event->button() != Qt::MiddleButton)
        return false;
    if (event->type() == QEvent::MouseButtonRelease && field_->isEnabled() &&
        !field_->property("readOnly").toBool()) {
        MoveCursorTo(event->position().toPoint());
        InsertPasted(FromUtf8(ui::Ui().SelectionText()));
    }
    return true;
}

// A drop inserts its text where it falls, through the filter. A drag inside the field moves text
// that is already there, which the field does itself.
bool FieldInput::OnDrop(QObject* target, QDropEvent* event) {
    // A multi-line field may take the drop itself or on its viewport; the cursor lives in the
    // viewport's coordinates.
    const QPoint position = surface_->mapFrom(static_cast<QWidget*>(target), event->position().toPoint());
    // A move within the field is left to the field, which also removes the text from its old
    // place.
    const bool inside = event->source() == field_ || event->source() == surface_;
    if (inside && event->dropAction() == Qt::MoveAction)
        return false;
    // A drop without text is refused yet swallowed, so the field cannot take it its own way.
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return true;
    }
    MoveCursorTo(position);
    InsertPasted(event->mimeData()->text());
    // Reporting a copy keeps the drag source from deleting the text it gave.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

bool FieldInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ && watched != surface_)
        return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            return watched == field_ && OnKey(event);
        case QEvent::InputMethod: {
            const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
            // An empty commit only changes preedit text, which is not yet in the field.
            if (commit.isEmpty())
                return false;
            if (Filter && !Filter(commit, Entry::Typed))
                return true;
            // A commit that would overrun is swallowed whole, not cut to fit.
            return Length() - SelectedLength() + CountedLength(commit) > maxLength_;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Clicks arrive on the surface: the viewport of a multi-line field, the field itself
            // otherwise.
            return watched == surface_ && OnMiddleButton(static_cast<QMouseEvent*>(event));
        case QEvent::Drop:
            return OnDrop(watched, static_cast<QDropEvent*>(event));
        default:
            return false;
    }
}

void FieldInput::ShowContextMenu(const QPoint& position) {
    std::unique_ptr<QMenu> menu;
    if (auto* line = qobject_cast<QLineEdit*>(field_))
        menu.reset(line->createStandardContextMenu());
    if (auto* box = qobject_cast<QPlainTextEdit*>(field_))
        menu.reset(box->createStandardContextMenu(position));
    // createStandardContextMenu hands the menu to the caller; unique_ptr deletes it after exec
    // returns.
    if (!menu)
        return;
    // The line field's menu names no action; its Paste is the one that shows the paste key.
    const QString pasteKey =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        // Paste is recognized by its name or by a caption ending in a tab and the paste key's
        // native text.
        if (action->objectName() != QLatin1String("edit-paste") && !action->text().endsWith(pasteKey))
            continue;
        action->setObjectName(QStringLiteral("edit-paste"));
        // Paste takes the clipboard through the UI seam, so the seam says whether there is any.
        action->setEnabled(action->isEnabled() ||
                           (field_->isEnabled() && !field_->property("readOnly").toBool() &&
                            !ui::Ui().ClipboardText().empty()));
        // Qt's own paste connection is cut so a click runs Paste, which applies Filter and the
        // limit.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, &FieldInput::Paste);
    }
    menu->exec(field_->mapToGlobal(position));
}

}  // namespace nvxwin::forms
