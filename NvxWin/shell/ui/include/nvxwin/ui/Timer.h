#pragma once
// The timer control of the windows: an interval in milliseconds and an Enabled switch; while
// enabled it fires once per interval. It runs on Qt's timers, or on a ManualClock that a
// test installs, so that no test waits in real time for a splash or a delayed start. The control's
// Timer event is the signal Tick.
#include <QObject>
#include <chrono>
#include <memory>

class QTimer;

namespace nvxwin::ui {

class ManualClock;

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    int Interval() const { return interval_; }
    void Interval(int milliseconds);  // restarts a running timer, as the control does
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);  // enabling starts a fresh interval

signals:
    void Tick();

private:
    friend class ManualClock;
    void Restart();
    void Fire();

    int interval_ = 0;
    bool enabled_ = false;
    QTimer* qtTimer_ = nullptr;     // on Qt's clock
    ManualClock* clock_ = nullptr;  // on a manual clock
};

// A clock that only moves when told. Installs itself for the timers enabled while it lives.
class ManualClock {
public:
    using Milliseconds = std::chrono::milliseconds;

    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    Milliseconds Now() const { return now_; }
    // Moves the clock forward, firing every due timer at its own time, earliest first.
    void Advance(Milliseconds duration);

private:
    friend class Timer;
    void Schedule(Timer* timer);
    void Remove(Timer* timer);

    Milliseconds now_{0};
    struct Entries;
    std::unique_ptr<Entries> entries_;
};

}  // namespace nvxwin::ui
