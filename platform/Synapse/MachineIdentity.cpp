#include "nvx/synapse/MachineIdentity.h"

namespace nvx::synapse {

// Until the SMBIOS reader is wired in, the machine is unknown: only catalog entries that list
// every machine ({}) apply.
MachineIdentity IdentifyMachine() {
    return {};
}

}  // namespace nvx::synapse
