#pragma once
// Printing of plain text as one document, shared by the desktop dialogs and the tests.
#include <QString>

class QPrinter;

namespace nvxwin::ui {

// Lays `text` out on the printer's pages in a fixed-pitch font and prints it; throws
// std::runtime_error when the printer cannot be opened.
void PrintPlainText(QPrinter& printer, const QString& text);

}  // namespace nvxwin::ui
