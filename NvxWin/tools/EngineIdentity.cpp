/*
 * Opens the configured SMBIOS source, lets pcident identify the machine from its table, and copies
 * manufacturer, product name and BIOS version into the engine's MachineIdentity.
 */
#include "nvxwin/tools/EngineIdentity.h"

#include <cstdio>

#include "nvx/smbios/SmbiosTable.h"
#include "nvx/smbios/Source.h"
#include "pcident/Identify.h"

namespace nvxwin::tools {

nvx::synapse::MachineIdentity ThisMachine() {
    const auto memory = nvx::smbios::OpenConfiguredSource();
    nvx::smbios::SmbiosTable table(*memory);
    const pcident::Identity identity = pcident::IdentifyMachine(table);
    nvx::synapse::MachineIdentity machine;
    machine.manufacturer = identity.manufacturer;
    machine.productName = identity.productName;
    machine.biosVersion = identity.biosVersion;
    // Catalogs name the platform ID in two hex digits ("2A").
    if (identity.pcId != 0) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", identity.pcId);
        machine.platformId = hex;
    }
    return machine;
}

}  // namespace nvxwin::tools
