#pragma once
// What this machine already has of a package type, so that an older or equal version is never
// offered or placed (an old signed catalog would otherwise roll the machine back): for BIOS images
// the BIOS it runs and the image already waiting in the Vault ("NewVersion" of "BIOS.INI"); for
// the diagnostics package the version installed in the Vault ("Version" of "QMDiags.ini",
// [Description]).
#include <cstdint>
#include <string>
#include <vector>

#include "nvx/synapse/MachineIdentity.h"

namespace nvx::synapse {

// The known versions (unknown ones are left out).
std::vector<std::string> InstalledVersions(std::int32_t type, const MachineIdentity& machine);

// True when `version` is newer than every one of `installed`.
bool IsNewerThanAll(const std::string& version, const std::vector<std::string>& installed);

}  // namespace nvx::synapse
