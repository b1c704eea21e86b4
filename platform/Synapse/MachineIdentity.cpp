/*
 * Reads the machine's firmware tables and fills a MachineIdentity with the BIOS version,
 * manufacturer and product name. On systems the queries recognise as the maker's, it also fills a
 * platform id.
 */
#include "nvx/synapse/MachineIdentity.h"

#include <cstdio>

#include "nvx/smbios/SmbiosTable.h"
#include "nvx/smbios/Source.h"
#include "pcident/ModelQueries.h"
#include "pcident/Output.h"

namespace nvx::synapse {

// The identification tool's own table reader and model queries, quietly: the engine's standard
// output is its protocol pipe.
MachineIdentity IdentifyMachine() {
    const auto memory = nvx::smbios::OpenConfiguredSource();
    pcident::SmbiosTable table(*memory);
    // Without a table, every field keeps its default.
    if (!table.Present())
        return {};
    pcident::RunSettings settings;
    settings.silent = true;
    pcident::Output output(settings, stderr, stderr);
    pcident::ModelQueries queries(table, settings, output);

    constexpr std::uint8_t kBios = 0, kBiosVersion = 5;
    constexpr std::uint8_t kSystem = 1;
    MachineIdentity machine;
    if (const auto version = queries.StructureString(kBios, kBiosVersion))
        machine.biosVersion = version->c_str();
    if (const auto maker = queries.StructureString(kSystem, 4))
        machine.manufacturer = maker->c_str();
    if (const auto product = queries.StructureString(kSystem, 5))
        machine.productName = product->c_str();
    if (queries.IsMakersSystem()) {
        // A zero id leaves platformId unset. Any other id becomes two upper-case hex digits, so 7
        // gives "07" and 0x3A gives "3A"; hex holds those two digits plus the terminator.
        if (const std::uint8_t pcId = queries.ComputePcId(pcident::FixedString()).pcId; pcId != 0) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", pcId);
            machine.platformId = hex;
        }
    }
    return machine;
}

}  // namespace nvx::synapse
