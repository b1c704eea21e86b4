#pragma once
// The life of the program from its entry point: the single-instance test, the two refusals, the
// splash while the readme and the main window load, then the main window, and the viewer at once
// for the word "VIEWST".
#include <memory>
#include <string>

#include "nvxwin/core/WorkFolder.h"

namespace nvxwin {

class frmMain;

// Runs the start-up with the program's argument text. Gives the main window, shown, when the
// program goes on in it; null when another instance runs or start-up was refused (the program
// then ends). Needs a QApplication.
frmMain* Main(const std::string& argumentText);

// The first step, before Main: the termination handlers, the settings file pinned (see
// nvx::platform::PinSettingsFile) and the private working folder. When the settings file cannot
// be read or the folder cannot be made (no usable temporary folder) the reason goes to an error
// box, in English like the refusals, and to standard error for a terminal; nothing comes back then.
std::unique_ptr<PrivateWorkFolder> EnterWorkFolder();

// Lets go of what the start-up keeps for the whole run (the instance lock, the aggregate, the
// readme): the end of the process, or of a test's run of the program.
void EndMain();

// Makes Qt's event processing the one pump of the program's waits: each call blocks until an
// event arrives or `maxWait` passes.
void InstallQtEventPump();

}  // namespace nvxwin
