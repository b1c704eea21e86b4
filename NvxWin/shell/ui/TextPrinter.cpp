/*
 * Prints plain text by laying it out in a QTextDocument that is measured against the printer, then
 * painting one page-sized slice onto each sheet, all between one QPainter begin and end.
 */
#include "nvxwin/ui/TextPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>
#include <stdexcept>

namespace nvxwin::ui {

// Pages are drawn one by one rather than with QTextDocument::print, which would add page
// numbers: the paper holds exactly the text it was given.
void PrintPlainText(QPrinter& printer, const QString& text) {
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be opened.");

    QTextDocument document;
    // Binding the layout to the printer makes it measure text in the printer's device pixels, the
    // same unit as pageRect(DevicePixel) below.
    document.documentLayout()->setPaintDevice(&printer);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    document.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setPlainText(text);

    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    document.setPageSize(page.size());
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        painter.save();
        // Shifting up by i page heights and clipping to the i-th slice puts that slice at the top
        // of the sheet; with 1000-pixel pages, i = 1 draws document y 1000..2000 at sheet y 0.
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
    }
    if (!painter.end())
        throw std::runtime_error("The document could not be sent to the printer.");
}

}  // namespace nvxwin::ui
