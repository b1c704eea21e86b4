/*
 * Tests Timer against a ManualClock and against real Qt timers. On the manual clock, ticks come
 * only while the timer is enabled, at each interval counted from the moment it was enabled. A tick
 * handler may disable or delete its own timer. The last test runs the timer in a QCoreApplication
 * event loop with no ManualClock in scope.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <vector>

#include "nvxwin/ui/Timer.h"

using namespace nvxwin::ui;
using std::chrono::milliseconds;

TEST(Timer, FiresOnTheManualClockAtEachIntervalOnlyWhileEnabled) {
    ManualClock clock;
    Timer timer;
    std::vector<long> ticks;
    QObject::connect(&timer, &Timer::Tick, [&] { ticks.push_back(clock.Now().count()); });
    timer.Interval(3000);
    clock.Advance(milliseconds(5000));
    EXPECT_TRUE(ticks.empty()) << "not enabled yet";

    // Enabling at 5000 starts the count here, so the first tick is due at 8000. Advancing 2999 (to
    // 7999) gives none, and the next 4000 (to 11999) passes 8000 and 11000. The recorded times are
    // the due times, so the clock reports each due time inside the handler.
    timer.Enabled(true);  // at 5000
    clock.Advance(milliseconds(2999));
    EXPECT_TRUE(ticks.empty());
    clock.Advance(milliseconds(4000));
    EXPECT_EQ(ticks, (std::vector<long>{8000, 11000}));

    timer.Enabled(false);
    // While disabled, ten more seconds add no tick.
    clock.Advance(milliseconds(10000));
    EXPECT_EQ(ticks.size(), 2u);
}

TEST(Timer, AHandlerMayStopOrDeleteItsTimer) {
    ManualClock clock;
    auto* once = new Timer;
    auto* other = new Timer;
    int onceTicks = 0, otherTicks = 0;
    QObject::connect(once, &Timer::Tick, [&] {
        ++onceTicks;
        once->Enabled(false);
    });
    QObject::connect(other, &Timer::Tick, [&] {
        ++otherTicks;
        delete other;
    });
    once->Interval(500);
    once->Enabled(true);
    other->Interval(700);
    other->Enabled(true);
    // Left running, 5000 ms would give once 10 ticks (every 500) and other 7 (every 700). A count
    // of 1 for each shows the clock fires neither a timer stopped in its handler nor one deleted
    // in its handler.
    clock.Advance(milliseconds(5000));
    EXPECT_EQ(onceTicks, 1);
    EXPECT_EQ(otherTicks, 1);
    // once was only disabled, not deleted, so the test frees it.
    delete once;
}

TEST(Timer, RunsOnQtTimersWithoutAManualClock) {
    static int argc = 1;
    static char name[] = "timer-test";
    static char* argv[] = {name, nullptr};
    // Only one QCoreApplication may exist per process, and an earlier test may already have made
    // it. argc and argv are static because the application keeps referring to them.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    Timer timer;
    bool fired = false;
    QObject::connect(&timer, &Timer::Tick, [&] {
        fired = true;
        QCoreApplication::quit();
    });
    timer.Interval(1);
    timer.Enabled(true);
    // A timer that never fires must fail the test, not hang the run.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    // exec returns 0 when the tick handler calls quit, and 1 from the 5000 ms guard.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(fired);
}
