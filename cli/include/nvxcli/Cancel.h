#pragma once
// SIGINT and SIGTERM cancel the running action the way the progress window's Cancel button does:
// the flag they set is the answer to the action's cancel question, which every wait asks, so the
// action ends at its next safe point and leaves nothing half-written. A second signal is not
// needed. A question waiting for the user's answer is cancelled too.
#include <functional>

namespace nvxcli {

// Installs the handlers (without SA_RESTART, so that a read from the terminal is interrupted).
void InstallCancelSignals();
bool CancelRequested();

// The cancel question's answer, for an action's QueryAction.
std::function<void(bool& cancel)> CancelQuestion();

// A signal that came while no action was asking (a model loading, a question answered): the
// command stops before its next write instead of going on as if nothing happened.
void StopIfCancelled();

}  // namespace nvxcli
