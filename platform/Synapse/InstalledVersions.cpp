/*
 * Lists the versions of a package type the machine already has, so a catalog version can be
 * compared against them.
 */
#include "nvx/synapse/InstalledVersions.h"

#include <algorithm>

#include "nvx/synapse/Catalog.h"
#include "nvx/synapse/VaultFiles.h"
#include "nvx/synapse/VersionOrder.h"
#include "nvx/system/Profile.h"

namespace nvx::synapse {

std::vector<std::string> InstalledVersions(std::int32_t type, const MachineIdentity& machine) {
    std::vector<std::string> versions;
    // A BIOS package counts both the firmware's own version and the one BIOS.INI records.
    if (type == kBiosPackage) {
        versions.push_back(machine.biosVersion);
        // Read as the program reads it: the key counts in whatever section it stands.
        const auto ini = ReadVaultFile("BIOS.INI");
        versions.push_back(ini ? nvx::sys::ProfileKeyFromText(*ini, "NewVersion", "") : std::string());
    } else if (type == kDiagnosticsPackage) {
        const auto ini = ReadVaultFile("QMDiags.ini");
        versions.push_back(ini ? nvx::sys::ProfileStringFromText(*ini, "Description", "Version", "")
                               : std::string());
    }
    // Versions that could not be read are dropped, so the list may be empty.
    versions.erase(std::remove(versions.begin(), versions.end(), std::string()), versions.end());
    return versions;
}

bool IsNewerThanAll(const std::string& version, const std::vector<std::string>& installed) {
    // Returns true on an empty list. An equal version is not newer, because the comparison must be
    // strictly above zero.
    return std::all_of(installed.begin(), installed.end(),
                       [&](const std::string& other) { return CompareVersions(version, other) > 0; });
}

}  // namespace nvx::synapse
