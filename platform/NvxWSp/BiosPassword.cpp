#include <cstdio>

#include "nvx/wsp/BiosPasswordStore.h"
#include "nvx/wsp/NvxWSp.h"

namespace nvx::wsp {

std::int16_t iAPP() {
    return ReadStoredBiosPassword().set ? 1 : 0;
}

std::int16_t preBoot(const std::string& password) {
    const StoredBiosPassword stored = ReadStoredBiosPassword();
    // Without a BIOS administrator password the caller asks for none and hands over empty text.
    if (!stored.set)
        return password.empty() ? -1 : 0;
    if (!stored.problem.empty()) {
        std::fprintf(stderr, "The BIOS administrator password cannot be checked: %s\n",
                     stored.problem.c_str());
        return 0;
    }
    return VerifyBiosPassword(password, stored.hash) ? -1 : 0;
}

}  // namespace nvx::wsp
