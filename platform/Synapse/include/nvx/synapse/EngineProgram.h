#pragma once
// The engine's program body: reads commands from standard input, one a line, and answers with
// events on standard output (Protocol.h). Ends when its input closes. The identity of the machine
// comes from the caller, so the engine itself needs no identification code.
#include "nvx/synapse/MachineIdentity.h"

namespace nvx::synapse {

// The process exit code. `version` is the running engine's; a catalog engine entry above it is
// fetched.
int RunEngineProgram(const MachineIdentity& machine, const char* version);

}  // namespace nvx::synapse
