#include "nvxwin/net/INVXWBIOS.h"

namespace nvxwin {

// Being built: every call fails plainly until the transfer lands.
bool INVXWBIOS::GetVersion(const VaultNetwork*, std::int32_t&) {
    errorCode_ = kEngineFailed;
    errorDescription_ = "Not available yet";
    return false;
}

bool INVXWBIOS::Download(const VaultNetwork* p, std::int32_t& t) {
    return GetVersion(p, t);
}

}  // namespace nvxwin
