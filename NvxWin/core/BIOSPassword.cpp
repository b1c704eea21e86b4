/*
 * Asks the bound system-support library whether a BIOS password is set, and whether the firmware's
 * pre-boot check accepts a trimmed password.
 */
#include "nvxwin/core/BIOSPassword.h"

#include "nvx/wsp/Library.h"
#include "nvxwin/core/modNVXW.h"

namespace nvxwin {

bool BIOSPasswordSet() {
    const auto library = nvx::wsp::BoundLibrary();
    return library && library->iAPP() != 0;
}

bool BIOSPasswordAccepted(std::string password) {
    const auto library = nvx::wsp::BoundLibrary();
    std::string trimmed = TrimBlanks(password);
    // Only a preBoot result of -1 counts as accepted; a missing library refuses.
    const bool accepted = library && library->preBoot(trimmed) == -1;
    password.assign(password.size(), '\0');
    trimmed.assign(trimmed.size(), '\0');
    return accepted;
}

}  // namespace nvxwin
