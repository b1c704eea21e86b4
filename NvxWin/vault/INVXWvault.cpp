/*
 * Wraps the Vault library calls: IsPresent tells whether the library is loaded and the Vault
 * answers, and FileOpen opens a Vault file and hands back a shared INVXWVaultFile for its handle.
 * Failures are not thrown; they are recorded in the object's error code, description and system
 * error.
 */
#include "nvxwin/vault/INVXWvault.h"

#include <cerrno>

#include "LibraryErrors.h"
#include "nvx/qmvault/QMVault.h"

namespace nvxwin {

bool INVXWvault::IsPresent() {
    if (!nvx::qmvault::LibraryLoaded()) {
        errorCode_ = detail::kLibraryNotFound;
        errorDescription_ = detail::kLibraryNotFoundText;
        return false;
    }
    if (waVault_is_present() != 0)
        return true;
    // Only this path sets the system error; a missing library sets the code and text instead.
    systemError_ = nvx::qmvault::VaultProblem();
    return false;
}

std::shared_ptr<INVXWVaultFile> INVXWvault::FileOpen(const std::string& FileName, int32_t OpenMode) {
    // An OpenMode matching none of the three leaves the mode empty, and it is passed on as it is.
    std::string mode;
    if (OpenMode == INVXWVaultFile::kModeRead)
        mode = "r";
    if (OpenMode == INVXWVaultFile::kModeWrite)
        mode = "w";
    if (OpenMode == INVXWVaultFile::kModeAppend)
        mode = "a";
    // Cleared first so the system error shows what this open left, not an earlier call's errno.
    errno = 0;
    const uint32_t handle = nvx::qmvault::LibraryLoaded() ? waVault_fopen(FileName.c_str(), mode.c_str()) : 0;
    if (handle == 0) {
        systemError_ = errno;
        errorCode_ = INVXWVaultFile::kCannotOpen;
        errorDescription_ = "Cannot open file " + FileName;
        return nullptr;
    }
    return std::shared_ptr<INVXWVaultFile>(new INVXWVaultFile(handle, FileName, OpenMode, mode));
}

}  // namespace nvxwin
