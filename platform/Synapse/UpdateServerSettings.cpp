#include "nvx/synapse/UpdateServerSettings.h"

#include "nvx/synapse/VaultFiles.h"
#include "nvx/system/Profile.h"

namespace nvx::synapse {

UpdateServerSettings ReadUpdateServerSettings() {
    const std::string text = ReadVaultFile("NETWORK.INI").value_or(std::string());
    constexpr std::size_t kLongValue = 4096;  // addresses may be longer than a profile buffer
    return {nvx::sys::ProfileKeyFromText(text, "MASTER_CATALOG_URL", "", kLongValue),
            nvx::sys::ProfileKeyFromText(text, "HTTP_PROXY", "", kLongValue)};
}

}  // namespace nvx::synapse
