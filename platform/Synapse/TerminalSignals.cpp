/*
 * Names the terminal signals (INT, TERM, HUP, QUIT). DeferTerminalSignals blocks them for the
 * calling thread for the length of a scope and restores the previous mask afterwards, so such a
 * signal stays pending instead of interrupting. TerminalSignalPending lets code inside that scope
 * see that one has arrived.
 */
#include "nvx/synapse/TerminalSignals.h"

#include <pthread.h>

#include <initializer_list>

namespace nvx::synapse {

sigset_t TerminalSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
    return set;
}

DeferTerminalSignals::DeferTerminalSignals() {
    const sigset_t set = TerminalSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

DeferTerminalSignals::~DeferTerminalSignals() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool TerminalSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    // A failure of sigpending is reported as no signal pending.
    if (sigpending(&pending) != 0)
        return false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        if (sigismember(&pending, signal) == 1)
            return true;
    return false;
}

}  // namespace nvx::synapse
