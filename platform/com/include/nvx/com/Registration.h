#pragma once
// Registration of a type library and of classes in HKEY_CLASSES_ROOT of our registry.
//
// A type library is registered as Windows does it:
//   TypeLib\{libid}\<major.minor>          = help string
//   TypeLib\{libid}\<major.minor>\FLAGS    = library flags (decimal)
//   TypeLib\{libid}\<major.minor>\HELPDIR  = folder of the module
//   TypeLib\{libid}\<major.minor>\<lcid hex>\linux64 = the module's path
//   Interface\{iid}                        = interface name, for each dispatch interface,
//   Interface\{iid}\ProxyStubClsid(32)     = the standard dispatch marshaller
//   Interface\{iid}\TypeLib                = {libid}, with "Version" = major.minor
#include <string>
#include <vector>

#include "nvx/com/TypeInfo.h"

namespace nvx::com {

// TYPE_E_REGISTRYACCESS when the registry cannot be written.
HRESULT RegisterTypeLib(const TypeLibDesc& library, const std::string& modulePath);
// Removes what RegisterTypeLib wrote; nothing registered is not a failure.
HRESULT UnRegisterTypeLib(const TypeLibDesc& library);

// A key below HKEY_CLASSES_ROOT ("CLSID\\{...}\\InprocServer32") and its default value, as text.
struct ClassKey {
    std::string path;
    std::string value;
};

// Writes the keys in order; false when the registry refuses any of them.
[[nodiscard]] bool WriteClassKeys(const std::vector<ClassKey>& keys);
// Deletes each key below HKEY_CLASSES_ROOT with everything below it; absent keys are fine.
bool DeleteClassTrees(const std::vector<std::string>& paths);

}  // namespace nvx::com
