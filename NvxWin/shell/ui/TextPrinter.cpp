#include "nvxwin/ui/TextPrinter.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>
#include <stdexcept>

namespace nvxwin::ui {

void PrintPlainText(QPrinter& printer, const QString& text) {
    QTextDocument document;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    document.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    // Printing through a painter reports failure, where QTextDocument::print would not.
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("The printer could not be opened.");
    painter.end();
    document.print(&printer);
}

}  // namespace nvxwin::ui
