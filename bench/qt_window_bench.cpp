// The anchor of the start-up benchmark: a bare Qt window, shown and stamped the way NvxWin's main
// window is (NVXWIN_SHOWN_STAMP), then closed.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "nvxwin/startup/ShownStamp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName("bare");
    window.resize(640, 480);
    nvxwin::StampWhenShown(window.objectName());
    window.show();
    QTimer::singleShot(300, &app, &QApplication::quit);
    return QApplication::exec();
}
