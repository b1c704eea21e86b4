#pragma once
// The life of the program from its entry point: the single-instance test (per user session), the
// backend of the privileged work and its refusals, the splash while the main window loads, then
// the main window, and the viewer at once for the word "VIEWST".
#include <functional>
#include <memory>
#include <string>

#include "nvxwin/core/WorkFolder.h"

namespace nvxwin {

class frmMain;
namespace usecases {
class Backend;
}

// The exit codes of a start that ends before the main window, as nvx has them: a launcher can tell
// a refused start from a quiet one.
inline constexpr int kStartQuiet = 0;        // another instance of this session runs
inline constexpr int kStartFailed = 1;       // the backend failed (the reason was shown)
inline constexpr int kStartRefused = 4;      // polkit said no or was cancelled, or no service and not root
inline constexpr int kStartNoPartition = 6;  // no usable utility partition

// The backend for a start as root on a machine whose system bus has no nvxd. The program sets
// none: its windows leave the Vault to the service, so that it maps none of the work's libraries
// (`nvx`, run as root, is the tool for a machine without a system bus). Tests that run the
// windows on the core in their own process set one.
using InProcessBackendOpener = std::function<std::shared_ptr<usecases::Backend>()>;
void AllowInProcessBackend(InProcessBackendOpener opener);  // empty: none again

// Runs the start-up with the program's argument text: the instance lock, the backend (the
// service on the system bus; as root without one, the in-process one if allowed), its first read of the
// status, which is where polkit asks for the password, then the windows. Gives the main window, shown, when
// the program goes on in it; null when another instance runs or the start was refused, and `exitCode` is then
// the program's. Needs a QApplication.
frmMain* Main(const std::string& argumentText, int& exitCode);
frmMain* Main(const std::string& argumentText);  // the exit code left out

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
