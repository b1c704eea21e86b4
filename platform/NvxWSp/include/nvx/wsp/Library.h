#pragma once
// The system-support routines as the program binds them: by name, when first called. A caller
// asks for the library and treats "no library" like a call that failed; tests install a fake
// (or none, to act as if the library were missing).
#include <memory>

#include "nvx/wsp/NvxWSp.h"

namespace nvx::wsp {

class Library {
public:
    virtual ~Library() = default;
    virtual std::int32_t RunningAsAdministrator() { return wsp::RunningAsAdministrator(); }
    virtual bool Shutdown() { return wsp::Shutdown(); }
    virtual std::int16_t iAPP() { return wsp::iAPP(); }
    virtual std::int16_t preBoot(const std::string& password) { return wsp::preBoot(password); }
    virtual std::int16_t getNetInfo() { return wsp::getNetInfo(); }
    virtual std::int16_t isConnectionUp(const std::string& ipAddress) {
        return wsp::isConnectionUp(ipAddress);
    }
    virtual std::int16_t freeMemorySP() { return wsp::freeMemorySP(); }
};

// The bound library; empty when it is missing. The real routines until a test installs another.
std::shared_ptr<Library> BoundLibrary();
void SetBoundLibrary(std::shared_ptr<Library> library);  // a test's fake, or nullptr: missing
void ResetBoundLibrary();                                // back to the real routines

}  // namespace nvx::wsp
