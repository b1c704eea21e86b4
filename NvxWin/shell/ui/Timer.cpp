#include "nvxwin/ui/Timer.h"

#include <QTimer>
#include <algorithm>
#include <vector>

namespace nvxwin::ui {
namespace {

ManualClock*& InstalledClock() {
    static ManualClock* clock = nullptr;
    return clock;
}

}  // namespace

struct ManualClock::Entries {
    struct Due {
        Timer* timer;
        Milliseconds at;
    };
    std::vector<Due> due;
};

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::~Timer() {
    if (clock_)
        clock_->Remove(this);
}

void Timer::Interval(int milliseconds) {
    interval_ = std::max(0, milliseconds);
    if (enabled_)
        Restart();
}

void Timer::Enabled(bool enabled) {
    enabled_ = enabled;
    Restart();
}

void Timer::Restart() {
    if (clock_)
        clock_->Remove(this);
    clock_ = nullptr;
    if (qtTimer_)
        qtTimer_->stop();
    // A timer with interval 0 never fires, as the control behaves.
    if (!enabled_ || interval_ == 0)
        return;
    if (ManualClock* clock = InstalledClock()) {
        clock_ = clock;
        clock->Schedule(this);
        return;
    }
    if (!qtTimer_) {
        qtTimer_ = new QTimer(this);
        // The interval is in milliseconds: Qt's default, coarse, timer may fire up to 5 % early or
        // late (150 ms either side of the splash's three seconds).
        qtTimer_->setTimerType(Qt::PreciseTimer);
        connect(qtTimer_, &QTimer::timeout, this, &Timer::Fire);
    }
    qtTimer_->start(interval_);
}

void Timer::Fire() {
    if (enabled_)
        emit Tick();
}

ManualClock::ManualClock() : entries_(std::make_unique<Entries>()) {
    InstalledClock() = this;
}

ManualClock::~ManualClock() {
    for (const auto& due : entries_->due) due.timer->clock_ = nullptr;
    if (InstalledClock() == this)
        InstalledClock() = nullptr;
}

void ManualClock::Schedule(Timer* timer) {
    entries_->due.push_back({timer, now_ + Milliseconds(timer->interval_)});
}

void ManualClock::Remove(Timer* timer) {
    auto& due = entries_->due;
    due.erase(std::remove_if(due.begin(), due.end(), [&](const auto& d) { return d.timer == timer; }),
              due.end());
}

void ManualClock::Advance(Milliseconds duration) {
    const Milliseconds target = now_ + duration;
    for (;;) {
        auto& due = entries_->due;
        auto next = std::min_element(due.begin(), due.end(),
                                     [](const auto& a, const auto& b) { return a.at < b.at; });
        if (next == due.end() || next->at > target)
            break;
        Timer* timer = next->timer;
        now_ = next->at;
        next->at += Milliseconds(timer->interval_);  // the next tick, unless the handler changes it
        // The handler may delete or restart the timer: the entry list is looked up afresh.
        timer->Fire();
    }
    now_ = target;
}

}  // namespace nvxwin::ui
