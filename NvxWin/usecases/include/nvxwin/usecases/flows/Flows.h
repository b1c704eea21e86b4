#pragma once
// One flow per command, written once for both front ends: the order of the questions, the
// connection, the download, "use the current image?", the flash requirements, the password, the
// schedule and the restart. A flow runs in the front end's process, as the user, on a Backend
// (the service, or in-process as root); it only asks through `Questions` and reports the long
// work through `JobEvents`. What it ends with, the front end shows (a box, or nvx's result).
#include "nvxwin/usecases/Backend.h"
#include "nvxwin/usecases/flows/Questions.h"

namespace nvxwin::usecases::flows {

// The end of a flow: `code` as a job's (0 done, 1 failed, 3 not available, 5 cancelled: a No
// or a Cancel, or JobEvents::cancelled), `text` for the user (empty when done).
struct FlowOutcome {
    int code = kJobFailed;
    std::string text;
    bool scheduled = false;   // the off-line run is scheduled in the Vault
    bool restarting = false;  // and the restart was asked for
    Fields versions;          // the version flows: what the information window shows
};

struct BIOSUpdateChoice {
    bool useCurrent = false;     // flash the image in the Vault; no download first
    bool clearSettings = false;  // the flash resets the BIOS settings to their defaults
    bool restart = true;         // restart once scheduled (nvx --no-restart: at the next start)
};

// BIOS Update: download (unless useCurrent; when it fails, "use the current image?"), the image
// must be flashable, the flash confirmation, the BIOS password on the maker's notebooks, the
// flash scheduled, the RunOnce entry (this process, the user's hive) and the restart.
FlowOutcome BIOSUpdate(Backend& backend, Questions& questions, JobEvents& events,
                       const BIOSUpdateChoice& choice);

// Update Support Ticket: restart now (Yes), at the next start (No) or not at all (Cancel); the
// BIOS password on the maker's notebooks; the refresh scheduled; with Yes the RunOnce entry and
// the restart.
FlowOutcome TicketRefresh(Backend& backend, Questions& questions, JobEvents& events);

// BIOS Info and Package info: "connect now?", with Yes the web check, then the versions. The
// code and text are the check's (3: nothing newer on the web; 0 as well without a check); the
// versions are given whatever the check did.
FlowOutcome VersionInfo(Backend& backend, Questions& questions, JobEvents& events, UpdateKind kind);

}  // namespace nvxwin::usecases::flows
