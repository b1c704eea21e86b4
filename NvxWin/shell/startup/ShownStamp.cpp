/*
 * Records when a named top-level window is first exposed. An application-wide event filter waits
 * for an Expose event on that widget's QWindow, removes itself and runs the caller's action once.
 * StampWhenShown uses it to write a benchmark stamp to the file the environment names: the
 * monotonic clock and the time since the process started. When the variable is unset or empty, no
 * filter is installed.
 */
#include "nvxwin/startup/ShownStamp.h"

#include <unistd.h>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace nvxwin {
namespace {

long long NowNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The process's start on the boot-time clock: field 22 of /proc/self/stat, in clock ticks.
long long ProcessStartNs() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');  // the command name may hold spaces
    if (close == std::string::npos)
        return -1;
    // Starting two past the ')' skips it and the space after it, so the first word read is field
    // 3, the state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Reads fields 3 through 22 in turn; `field` keeps the last one read, which is field 22.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    // Converts ticks to nanoseconds: with 100 ticks a second, each tick is 10,000,000 ns.
    return std::stoll(field) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

class ExposeWatcher : public QObject {
public:
    ExposeWatcher(QString objectName, std::function<void(QWidget&)> action)
        : name_(std::move(objectName)), action_(std::move(action)) {}

    // Returns false on every path, so each event still reaches its target; the filter only
    // watches.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed())
            return false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name_ && widget->windowHandle() == window) {
                // The filter is removed before the action runs, so an expose the action causes
                // cannot call it again. It uses deleteLater rather than delete because this object
                // is still inside its own eventFilter.
                qApp->removeEventFilter(this);
                deleteLater();
                action_(*widget);
                break;
            }
        }
        return false;
    }

private:
    QString name_;
    std::function<void(QWidget&)> action_;
};

void WriteStamp(const QString& file) {
    const long long monotonic = NowNs(CLOCK_MONOTONIC);
    // Both clocks count from boot, so the difference is the time since this process started.
    const long long sinceStart = NowNs(CLOCK_BOOTTIME) - ProcessStartNs();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QByteArray::number(monotonic) + ' ' + QByteArray::number(sinceStart) + '\n') < 0)
        std::cerr << "cannot write the shown stamp to " << file.toStdString() << "\n";
}

}  // namespace

void WhenFirstExposed(const QString& objectName, std::function<void(QWidget&)> action) {
    qApp->installEventFilter(new ExposeWatcher(objectName, std::move(action)));
}

void StampWhenShown(const QString& objectName) {
    const char* file = std::getenv("NVXWIN_SHOWN_STAMP");
    if (!file || !*file)
        return;
    // The file name is copied into the lambda now, so later changes to the variable do not move
    // the stamp.
    WhenFirstExposed(objectName, [file = QString::fromLocal8Bit(file)](QWidget&) { WriteStamp(file); });
}

}  // namespace nvxwin
