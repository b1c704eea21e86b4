#pragma once
// The one message pump of the program's single thread, and the clock behind its fixed waits.
//
// Core code that must "process window messages" while it waits calls PumpEvents; the GUI sets
// the pump to Qt's event processing, tests set what they need. Fixed waits call Sleep, which a
// test replaces so that it never really sleeps.
#include <chrono>
#include <functional>

namespace nvx::sys {

using Milliseconds = std::chrono::milliseconds;

// Processes pending events, blocking at most `maxWait` for one to arrive. The default pump just
// sleeps `maxWait`, so a wait loop built on it never spins a core.
void PumpEvents(Milliseconds maxWait = Milliseconds(0));
void SetEventPump(std::function<void(Milliseconds)> pump);  // empty restores the default

// A fixed wait that blocks the thread (the dial-up waits).
void Sleep(Milliseconds duration);
void SetSleeper(std::function<void(Milliseconds)> sleeper);  // empty restores the real sleep

}  // namespace nvx::sys
