#pragma once
// This machine as the search engine's catalog choice sees it: pcident's identification of the
// configured SMBIOS source, in the engine's terms.
#include "nvx/synapse/MachineIdentity.h"

namespace nvxwin::tools {

// The `smbios` platform setting picks the source; a machine without readable tables gets an
// empty identity.
nvx::synapse::MachineIdentity ThisMachine();

}  // namespace nvxwin::tools
