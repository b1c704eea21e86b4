#include "nvxwin/forms/FieldInput.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <memory>

#include "nvxwin/ui/UiServices.h"

namespace nvxwin::forms {
namespace {

// Length with a line break counted as CR LF.
int CountedLength(const QString& text) {
    return static_cast<int>(text.size() + text.count(QLatin1Char('\n')));
}

}  // namespace

FieldInput::FieldInput(QWidget* field, int maxLength) : QObject(field), field_(field), maxLength_(maxLength) {
    field->installEventFilter(this);
    field->setAcceptDrops(false);
    // The context menu's paste goes through the same checks as the paste key.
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
        selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return CountedLength(selected);
    }
    return 0;
}

void FieldInput::Insert(const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field_)) {
        QString single = text;
        single.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        line->insert(single);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(field_)) {
        QString lines = text;
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        box->insertPlainText(lines);
    }
}

void FieldInput::Paste() {
    const std::string clipboard = ui::Ui().ClipboardText();
    if (PasteFilter && !PasteFilter(clipboard))
        return;
    QString text = QString::fromUtf8(clipboard.data(), static_cast<qsizetype>(clipboard.size()));
    if (qobject_cast<QPlainTextEdit*>(field_))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // What does not fit is cut off, as the field's limit does.
    const int room = maxLength_ - (Length() - SelectedLength());
    while (!text.isEmpty() && CountedLength(text) > room) text.chop(1);
    if (!text.isEmpty() || SelectedLength() > 0)
        Insert(text);
}

bool FieldInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (KeyFilter && !KeyFilter(*key))
            return true;
        if (key->matches(QKeySequence::Paste)) {
            Paste();
            return true;
        }
        const QString text = key->text();
        const bool lineBreak = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool multiLine = qobject_cast<QPlainTextEdit*>(field_) != nullptr;
        int added = 0;
        if (lineBreak && multiLine)
            added = 2;
        else if (!text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() != 127)
            added = CountedLength(text);
        if (added > 0 && Length() - SelectedLength() + added > maxLength_)
            return true;
        return false;
    }
    if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        const QString commit = input->commitString();
        if (commit.isEmpty())
            return false;
        if (CommitFilter && !CommitFilter(commit))
            return true;
        if (Length() - SelectedLength() + CountedLength(commit) > maxLength_)
            return true;
    }
    return false;
}

void FieldInput::ShowContextMenu(const QPoint& position) {
    std::unique_ptr<QMenu> menu;
    if (auto* line = qobject_cast<QLineEdit*>(field_))
        menu.reset(line->createStandardContextMenu());
    if (auto* box = qobject_cast<QPlainTextEdit*>(field_))
        menu.reset(box->createStandardContextMenu(position));
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, &FieldInput::Paste);
    }
    menu->exec(field_->mapToGlobal(position));
}

}  // namespace nvxwin::forms
