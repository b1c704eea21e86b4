#pragma once
// Who the machine is, in one quiet call: for programs that need the identity without running the
// tool or building its output. Writes nothing anywhere.
#include <cstdint>
#include <string>

#include "nvx/smbios/SmbiosTable.h"

namespace pcident {

struct Identity {
    std::string manufacturer;  // the system structure's maker; empty when unknown
    std::string productName;   // the system structure's product name; empty when unknown
    std::uint8_t pcId = 0;     // the maker's model id (PC ID); 0 when the machine carries none
    std::string biosVersion;   // the BIOS structure's version; empty when unknown
};

// Reads `table` (which may be absent: then every field is empty).
Identity IdentifyMachine(nvx::smbios::SmbiosTable& table);

}  // namespace pcident
