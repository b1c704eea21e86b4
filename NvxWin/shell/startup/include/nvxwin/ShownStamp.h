#pragma once
// For benchmarks: when NVXWIN_SHOWN_STAMP names a file, the moment the window with the given object
// name is first exposed is written there, as "<CLOCK_MONOTONIC nanoseconds> <nanoseconds since the
// process started>", so start-up is timed by the program's own clock rather than guessed from outside.
class QString;

namespace nvxwin {

// Watches the application's windows until the named one is first exposed; nothing without the variable.
void StampWhenShown(const QString& objectName);

}  // namespace nvxwin
