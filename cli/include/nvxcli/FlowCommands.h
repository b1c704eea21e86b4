#pragma once
// What the commands that run a flow share: the checks before the flow starts, and the flow's
// end as nvx's result.
#include <functional>

#include "nvxcli/BackendCommands.h"
#include "nvxwin/usecases/flows/Flows.h"

namespace nvxcli {

// Before an off-line run's flow does anything: its questions can be answered (--yes or a
// terminal), and where the firmware wants the BIOS password, it can be read (--password-stdin
// or a terminal). Stop{kUsage} otherwise, before a download has happened for nothing.
void RequireAnswersForOfflineRun(BackendContext& context);

// An off-line run's end: scheduled (and restarting), or why not; the exit code.
int ShowOfflineRun(Output& out, const nvxwin::usecases::flows::FlowOutcome& outcome);

// BIOS info and package info: the flow, then the versions as `describe` words them and as JSON
// under `key`; the exit code.
int ShowVersionInfo(BackendContext& context, nvxwin::usecases::UpdateKind kind, const char* key,
                    const std::function<std::string(const nlohmann::json&)>& describe);

// The web version with its size, as the version lines show it: "R0116 (512,00)".
std::string WebVersionWithSize(const nlohmann::json& versions);

}  // namespace nvxcli
