#pragma once
// Asking for the administrator's password the way Linux desktops do: a user who may administer the
// machine but runs the program without root rights gets it run again through pkexec (our polkit
// action), with the program's own command words only; the first run only waits for it.
#include <functional>
#include <string>
#include <vector>

namespace nvxwin {

enum class Elevation {
    NotNeeded,  // root already, the run pkexec started, or a user who may not administer
    Ran,        // the elevated run has come and gone: this run ends quietly
    Refused,    // authentication cancelled or refused, or pkexec missing: the rights refusal
};

struct ElevationContext {
    bool root = false;           // effective uid 0
    bool mayAdminister = false;  // member of an administrators' group (sudo, wheel, admin)
    bool rerun = false;          // PKEXEC_UID is set: this is the run pkexec started
    std::string program;         // our own program file, as the polkit action names it
    std::vector<std::string> arguments;
};

// This process: its rights, its program file and its arguments.
ElevationContext CurrentElevationContext();

// Runs the program again through `pkexec` when the context asks for it and waits for it. Under
// Wayland root's X client is allowed on XWayland (`xhost +si:localuser:root`) for that run only.
// A refusal puts its reason, for the user, into `reason`.
Elevation ElevateThroughPolkit(const ElevationContext& context, std::string* reason = nullptr);
Elevation ElevateThroughPolkit(std::string* reason = nullptr);  // with the provider's context

// Tests: where ElevateThroughPolkit() takes its context from (empty: CurrentElevationContext).
void SetElevationContextProvider(std::function<ElevationContext()> provider);

}  // namespace nvxwin
