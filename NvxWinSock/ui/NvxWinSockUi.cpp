// The module's Qt windows, loaded by the module only inside a Qt host (see Dialogs.h). The
// dialog resources are laid out in pixels from their dialog units, with the dialog font's base
// units as Windows computes them: the average width of the letters and the font's height.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "../DialogResources.h"
#include "DialogUnits.h"

namespace nvxsock::ui {

// Sets the template's font family and point size; the sans-serif style hint lets Qt pick a
// sans-serif face when that family is not installed on the host.
QFont DialogFont(const DialogTemplate& dialog) {
    QFont font(dialog.fontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(dialog.pointSize);
    return font;
}

// Returns the width of 4 horizontal and the height of 8 vertical dialog units, in pixels.
BaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing the width of the 52 letters by 26 gives twice the average letter width, and (+1)/2
    // then rounds it to the nearest pixel. For example, 364 px gives 14, then 7; 390 px gives 15,
    // then 8 (an average of 7.5 rounded up).
    return BaseUnits{(metrics.horizontalAdvance(letters) / 26 + 1) / 2, metrics.height()};
}

// Each value is scaled and truncated on its own. With base {7, 16}, x = 10 gives 70/4 = 17 px and
// cy = 14 gives 224/8 = 28 px.
QRect ToPixels(const BaseUnits& base, int x, int y, int cx, int cy) {
    return QRect(x * base.x / 4, y * base.y / 8, cx * base.x / 4, cy * base.y / 8);
}

// The module icon (icon group 1): a socket outlet.
QPixmap ModuleIcon(int size) {
    // The pixmap is filled transparent before painting so that only the drawn shapes show: a blue
    // rounded square inset by 1 px with corners of a fifth of the size, a white disc over the
    // middle 60 %, and two blue slots.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2a, 0x5d, 0x9f));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
    p.setBrush(QColor(0x2a, 0x5d, 0x9f));
    p.drawRect(QRectF(size * 0.36, size * 0.38, size * 0.08, size * 0.24));
    p.drawRect(QRectF(size * 0.56, size * 0.38, size * 0.08, size * 0.24));
    return pixmap;
}

// Builds the widgets of a dialog template into `window`, which gets the template's size.
void BuildDialog(QWidget* window, const DialogTemplate& dialog, QDialog* acceptor) {
    // The font is set on the window so the child labels and buttons inherit it. The fixed size
    // comes from the template's cx and cy converted at the origin.
    const QFont font = DialogFont(dialog);
    const BaseUnits base = BaseUnitsOf(font);
    window->setFont(font);
    window->setWindowTitle(QString::fromUtf8(dialog.caption));
    window->setFixedSize(ToPixels(base, 0, 0, dialog.cx, dialog.cy).size());
    // Items are built in template order, and each widget is named after its index (item0, item1,
    // …).
    for (int i = 0; i < dialog.itemCount; ++i) {
        const DialogItem& item = dialog.items[i];
        const QRect rect = ToPixels(base, item.x, item.y, item.cx, item.cy);
        QWidget* widget = nullptr;
        switch (item.kind) {
            case ItemKind::Icon: {
                auto* icon = new QLabel(window);
                // The icon is square, with a side equal to the smaller side of the item's
                // rectangle.
                icon->setPixmap(ModuleIcon(std::min(rect.width(), rect.height())));
                widget = icon;
                break;
            }
            case ItemKind::Text:
                widget = new QLabel(QString::fromUtf8(item.text), window);
                break;
            case ItemKind::DefaultButton: {
                auto* button = new QPushButton(QString::fromUtf8(item.text), window);
                button->setDefault(true);
                // Clicking the default button closes the dialog only when an acceptor is given;
                // the property page passes none.
                if (acceptor)
                    QObject::connect(button, &QPushButton::clicked, acceptor, &QDialog::accept);
                widget = button;
                break;
            }
        }
        widget->setObjectName(QStringLiteral("item%1").arg(i));
        widget->setGeometry(rect);
    }
}

}  // namespace nvxsock::ui

using namespace nvxsock;
using namespace nvxsock::ui;

extern "C" {

// Returns 1 only when the application object is a QApplication, so widgets can be created. It
// returns 0 for a bare QCoreApplication or when there is no application object.
__attribute__((visibility("default"))) int nvxsock_ui_ready() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

__attribute__((visibility("default"))) void nvxsock_ui_message(const char* caption, const char* text) {
    // A modal critical box with a single Ok button; exec blocks until it is dismissed.
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(caption), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.exec();
}

__attribute__((visibility("default"))) void nvxsock_ui_about() {
    // The dialog is its own acceptor, so its default button ends exec. Its position is the
    // template's x and y converted with the same base units that sized it.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("AboutNvxWinSock"));
    BuildDialog(&dialog, kAboutDialog, &dialog);
    const BaseUnits base = BaseUnitsOf(DialogFont(kAboutDialog));
    dialog.move(ToPixels(base, kAboutDialog.x, kAboutDialog.y, 0, 0).topLeft());
    dialog.exec();
}

// The parent arrives as void* and must be a QWidget or null. The caller owns the page and frees it
// with nvxsock_ui_page_destroy.
__attribute__((visibility("default"))) void* nvxsock_ui_page_create(void* parent) {
    auto* page = new QWidget(static_cast<QWidget*>(parent));
    page->setObjectName(QStringLiteral("NvxWinSockPropPage"));
    BuildDialog(page, kPropertyPageDialog, nullptr);
    return page;
}

__attribute__((visibility("default"))) void nvxsock_ui_page_show(void* page, int show) {
    static_cast<QWidget*>(page)->setVisible(show != 0);
}

// Geometry is in pixels, applied as given, with no dialog-unit conversion.
__attribute__((visibility("default"))) void nvxsock_ui_page_move(void* page, int x, int y, int width,
                                                                 int height) {
    static_cast<QWidget*>(page)->setGeometry(x, y, width, height);
}

__attribute__((visibility("default"))) void nvxsock_ui_page_destroy(void* page) {
    delete static_cast<QWidget*>(page);
}

// Computes the page size without building it, using the same conversion BuildDialog applies to the
// page, so the two agree. Both pointers must be non-null.
__attribute__((visibility("default"))) void nvxsock_ui_page_size(int* width, int* height) {
    const QSize size = ToPixels(BaseUnitsOf(DialogFont(kPropertyPageDialog)), 0, 0, kPropertyPageDialog.cx,
                                kPropertyPageDialog.cy)
                           .size();
    *width = size.width();
    *height = size.height();
}

}  // extern "C"
