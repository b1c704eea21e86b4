// nvx-runonce: started at the user's log-in by the desktop's autostart; runs the commands that
// programs left in the RunOnce list of the user's hive, each once.
#include <cstdio>

#include "RunOnce.h"

int main() {
    int failures = 0;
    for (const auto& entry : nvx::runonce::RunOnceCommands()) {
        if (entry.started)
            continue;
        std::fprintf(stderr, "nvx-runonce: could not start \"%s\" (%s)\n", entry.command.c_str(),
                     entry.valueName.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
