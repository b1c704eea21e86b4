#pragma once
// The signals with which a terminal or a plain `kill` stops a program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), held back while a piece of work must run to its end: the installer's changes to the
// Vault either finish or are put back before the program stops.
#include <signal.h>

namespace nvx::synapse {

// Blocks the terminal's signals for its lifetime (the calling thread, and threads it starts).
// At its end the mask is as before, and a signal that came meanwhile acts then.
class DeferTerminalSignals {
public:
    DeferTerminalSignals();
    ~DeferTerminalSignals();
    DeferTerminalSignals(const DeferTerminalSignals&) = delete;
    DeferTerminalSignals& operator=(const DeferTerminalSignals&) = delete;

private:
    sigset_t previous_;
};

// The set of those signals.
sigset_t TerminalSignals();

// True when one of them came while they were held back.
bool TerminalSignalPending();

}  // namespace nvx::synapse
