/*
 * Shows ticket text read-only in a monospace, unwrapped box and keeps the original bytes beside
 * it. The text box counts positions in characters, while the stored ticket uses CR LF line breaks.
 * SelectedPart maps the cursor's selection back through TextBoxRange so that the caller gets the
 * original bytes of the selected part.
 */
#include "nvxwin/forms/frmView.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "nvxwin/forms/FormSupport.h"

namespace nvxwin {

frmView::frmView(QWidget* parent) : QWidget(parent) {
    setObjectName("frmView");
    auto* layout = new QVBoxLayout(this);  // the text box takes the whole inner area
    layout->setContentsMargins(0, 0, 0, 0);
    txtContainer = new QPlainTextEdit(this);
    txtContainer->setObjectName("txtContainer");
    txtContainer->setReadOnly(true);
    txtContainer->setFrameShape(QFrame::NoFrame);
    txtContainer->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtContainer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtContainer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Courier New", 9);
    font.setStyleHint(QFont::TypeWriter);
    txtContainer->setFont(font);
    // The selection stays visible when the text box loses the focus.
    QPalette palette = txtContainer->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    txtContainer->setPalette(palette);
    layout->addWidget(txtContainer);
}

void frmView::SetTicketText(const std::string& text) {
    // The raw bytes are kept because SelectedPart cuts its result from them rather than from the
    // widget's text.
    text_ = text;
    txtContainer->setPlainText(forms::FromVault(text));
}

bool frmView::HasSelection() const {
    return txtContainer->textCursor().hasSelection();
}

std::string frmView::SelectedPart() const {
    const QTextCursor cursor = txtContainer->textCursor();
    if (!cursor.hasSelection())
        return {};
    return TextBoxRange(text_, cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
}

// Walks the bytes, counting a CR LF pair as one position, and maps positions to byte offsets. For
// "ab\r\ncd" with start 2 and length 2, from becomes 2 and to becomes 5, giving "\r\nc".
std::string TextBoxRange(const std::string& text, int start, int length) {
    if (start < 0 || length <= 0)
        return {};
    // A range that runs past the end is clipped to the end. A start at or past the last position
    // leaves from equal to to, so the result is empty.
    size_t from = text.size(), to = text.size();
    int position = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (position == start)
            from = i;
        // This check comes before the position advances, so the byte that starts the end position
        // is excluded.
        if (position == start + length) {
            to = i;
            break;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++position;
    }
    return from < to ? text.substr(from, to - from) : std::string();
}

}  // namespace nvxwin
