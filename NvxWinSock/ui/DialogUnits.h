#pragma once
// Dialog units to pixels, for the Qt windows of the module.
#include <QFont>
#include <QPixmap>
#include <QRect>

#include "../DialogResources.h"

class QDialog;
class QWidget;

namespace nvxsock::ui {

// Pixels per 4 horizontal and per 8 vertical dialog units.
struct BaseUnits {
    int x;
    int y;
};

QFont DialogFont(const DialogTemplate& dialog);
BaseUnits BaseUnitsOf(const QFont& font);
QRect ToPixels(const BaseUnits& base, int x, int y, int cx, int cy);
QPixmap ModuleIcon(int size);
void BuildDialog(QWidget* window, const DialogTemplate& dialog, QDialog* acceptor);

}  // namespace nvxsock::ui
