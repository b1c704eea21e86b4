// Synapse, the search-and-download engine (platform/Synapse) that NvxWin speaks to over pipes,
// told who this machine is by the identification tool's code.
#include "nvx/synapse/EngineProgram.h"
#include "nvxwin/tools/EngineIdentity.h"

#ifndef NVX_SYNAPSE_VERSION
#define NVX_SYNAPSE_VERSION "1.0.0"
#endif

int main() {
    return nvx::synapse::RunEngineProgram(nvxwin::tools::ThisMachine(), NVX_SYNAPSE_VERSION);
}
