#pragma once
// The moment a window is first exposed (mapped and ready to be painted), for whoever must wait for
// it: the start-up benchmark's stamp and the screenshot mode.
#include <functional>

class QString;
class QWidget;

namespace nvxwin {

// Calls action once, from the event filter, when the top-level widget with the given object name is
// first exposed. The action must not run an event loop of its own (queue such work instead).
void WhenFirstExposed(const QString& objectName, std::function<void(QWidget&)> action);

// For benchmarks: when NVXWIN_SHOWN_STAMP names a file, the moment the window with the given object
// name is first exposed is written there, as "<CLOCK_MONOTONIC nanoseconds> <nanoseconds since the
// process started>", so start-up is timed by the program's own clock rather than guessed from outside.
// Nothing without the variable.
void StampWhenShown(const QString& objectName);

}  // namespace nvxwin
