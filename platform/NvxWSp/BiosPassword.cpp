#include "nvx/platform/Settings.h"
#include "nvx/wsp/NvxWSp.h"

namespace nvx::wsp {

std::int16_t iAPP() { return platform::LoadSettings().biosPasswordHash.empty() ? 0 : 1; }

std::int16_t preBoot(const std::string& password) {
    const auto hash = platform::LoadSettings().biosPasswordHash;
    return !hash.empty() && VerifyBiosPassword(password, hash) ? -1 : 0;
}

}  // namespace nvx::wsp
