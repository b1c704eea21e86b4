#pragma once
// The entry point to Vault files: whether the Vault is reachable, and opening a Vault file.
// Cheap to create; callers make a fresh one for each load or save.
#include <cstdint>
#include <memory>
#include <string>

#include "nvxwin/vault/INVXWVaultFile.h"

namespace nvxwin {

class INVXWvault {
public:
    // True when the Vault library says the Vault is there. When the library cannot be called at
    // all, false, with that error's number and text recorded.
    bool IsPresent();

    // A new file object, already open, or an empty pointer (ErrorCode -1, "Cannot open file "
    // and the name). OpenMode 0 reads, 1 writes, 2 appends; any other value passes an empty
    // mode text to the library. The name is passed as given, relative to the Vault root.
    std::shared_ptr<INVXWVaultFile> FileOpen(const std::string& FileName, int32_t OpenMode);

    // The last failure; 0 and empty until one happens. Read-only: assignments are ignored.
    int32_t ErrorCode() const { return errorCode_; }
    void ErrorCode(int32_t) {}
    const std::string& ErrorDescription() const { return errorDescription_; }
    void ErrorDescription(const std::string&) {}
    // The system's reason (an errno value) behind the last failed FileOpen or IsPresent, 0 when
    // none was given. Kept apart from ErrorCode, whose values callers know.
    int32_t SystemError() const { return systemError_; }

private:
    int32_t errorCode_ = 0;
    std::string errorDescription_;
    int32_t systemError_ = 0;
};

}  // namespace nvxwin
