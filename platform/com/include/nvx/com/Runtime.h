#pragma once
// Creating objects of in-process servers. A class is found through
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 in our registry; its module (a shared object at
// that absolute path) is loaded once with dlopen and asked for the class object through its
// exported DllGetClassObject. CoFreeUnusedLibraries unloads every module whose DllCanUnloadNow
// answers S_OK.
//
// The runtime serves the thread that calls it; classes registered without a threading model
// live on that thread, as in the main single-threaded apartment.
#include <string>

#include "nvx/com/Unknown.h"

namespace nvx::com {

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_ALL = 0x17;

// The entry points a module exports by name.
extern "C" {
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
}

// REGDB_E_CLASSNOTREG when the class or its InprocServer32 is not registered, CO_E_DLLNOTFOUND when
// the module cannot be loaded (or the path is not absolute), CO_E_ERRORINDLL when it lacks the
// entry points; otherwise the module's own result.
HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, void* reserved, const IID& iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);

// The class of a ProgID, from HKEY_CLASSES_ROOT\<progId>\CLSID: REGDB_E_CLASSNOTREG when absent,
// CO_E_CLASSSTRING when its text is not a class id.
HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid);

// Unloads the modules that say they can go.
void CoFreeUnusedLibraries();

// The path of a module that is loaded now (for tests and diagnostics); empty when none.
bool IsModuleLoaded(const std::string& path);

}  // namespace nvx::com
