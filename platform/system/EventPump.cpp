/*
 * Runs event pumping and sleeping through replaceable functions held in function-local statics,
 * each made on first use and sleeping the thread by default. Passing an empty function to a setter
 * restores the default, so the held function is never empty when it is called.
 */
#include "nvx/system/EventPump.h"

#include <thread>

namespace nvx::sys {
namespace {

// A zero or negative wait returns at once instead of sleeping.
void DefaultPump(Milliseconds maxWait) {
    if (maxWait.count() > 0)
        std::this_thread::sleep_for(maxWait);
}

void RealSleep(Milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::function<void(Milliseconds)>& Pump() {
    static std::function<void(Milliseconds)> pump = DefaultPump;
    return pump;
}

std::function<void(Milliseconds)>& Sleeper() {
    static std::function<void(Milliseconds)> sleeper = RealSleep;
    return sleeper;
}

}  // namespace

void PumpEvents(Milliseconds maxWait) {
    Pump()(maxWait);
}
void SetEventPump(std::function<void(Milliseconds)> pump) {
    Pump() = pump ? std::move(pump) : DefaultPump;
}

void Sleep(Milliseconds duration) {
    Sleeper()(duration);
}
void SetSleeper(std::function<void(Milliseconds)> sleeper) {
    Sleeper() = sleeper ? std::move(sleeper) : RealSleep;
}

}  // namespace nvx::sys
