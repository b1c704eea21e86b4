/*
 * Turns SIGINT and SIGTERM into a flag that long operations poll: InstallCancelSignals sets the
 * handler, CancelRequested reads the flag, CancelQuestion folds it into a cancel callback that can
 * only set cancel, and StopIfCancelled throws a cancelled Stop.
 */
#include "nvxcli/Cancel.h"
#include "nvxcli/ExitCodes.h"
#include "nvxcli/TerminalText.h"
#include "nvxwin/texts/TextIds.h"

#include <csignal>

namespace nvxcli {
namespace {

volatile std::sig_atomic_t cancelled = 0;

extern "C" void OnCancelSignal(int) {
    cancelled = 1;
}

}  // namespace

void InstallCancelSignals() {
    struct sigaction action = {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read is interrupted with EINTR, which ReadLine in Questions.cpp
    // checks for a cancel.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool CancelRequested() {
    return cancelled != 0;
}

std::function<void(bool& cancel)> CancelQuestion() {
    return [](bool& cancel) { cancel = cancel || CancelRequested(); };
}

void StopIfCancelled() {
    if (CancelRequested())
        throw Stop{kCancelled, Text(nvxwin::txt::kMsgProcessInterrupted)};
}

}  // namespace nvxcli
