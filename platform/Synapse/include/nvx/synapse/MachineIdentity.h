#pragma once
// Who this machine is, as far as the catalog's package choice cares: the system maker and product
// name of the firmware's system structure, and the maker's platform ID when the machine carries one;
// and the BIOS version the machine runs, below which no BIOS image is offered. The engine's program
// fills it in from the identification tool's code (NvxWin/tools); the engine only reads it.
#include <string>

namespace nvx::synapse {

struct MachineIdentity {
    std::string manufacturer;
    std::string productName;
    std::string platformId;   // two hex digits ("2A"), empty when the machine has none
    std::string biosVersion;  // the firmware's BIOS structure; empty when unknown
};

}  // namespace nvx::synapse
