#pragma once
// What a module counts to answer DllCanUnloadNow: its live objects and the locks of
// IClassFactory::LockServer. Each module links its own copy (its symbols stay inside it).
#include "nvx/com/Types.h"

namespace nvx::com {

class ModuleLock {
public:
    static void Lock();
    static void Unlock();
    static long Count();
    // S_OK when nothing holds the module, S_FALSE otherwise.
    static HRESULT CanUnloadNow();
};

}  // namespace nvx::com
