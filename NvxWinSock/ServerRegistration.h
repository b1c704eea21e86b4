#pragma once
// What DllRegisterServer writes to HKEY_CLASSES_ROOT and DllUnregisterServer removes.
#include <string>
#include <vector>

#include "nvx/com/Registration.h"

namespace nvxsock {

// The keys of both classes, for the module at `path` (its short form).
std::vector<nvx::com::ClassKey> ClassKeys(const std::string& path);
// The trees that unregistration deletes: the control's ProgID and CLSID keys, the page's CLSID key.
std::vector<std::string> ClassTrees();

// The type library, then both classes: S_OK, SELFREG_E_TYPELIB or SELFREG_E_CLASS.
nvx::com::HRESULT RegisterServer(const std::string& modulePath);
nvx::com::HRESULT UnregisterServer();

}  // namespace nvxsock
