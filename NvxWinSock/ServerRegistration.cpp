/*
 * Builds the registry entries for the control and its property page from the module path and the
 * class identities. Registration registers the type library, then writes the class keys.
 * Unregistration removes the type library, then deletes the three key trees. Each step returns its
 * own SELFREG_E_ code, so a failed type library stops registration before any class key is
 * written.
 */
#include "ServerRegistration.h"

#include "Identities.h"
#include "TypeLibrary.h"
#include "nvx/system/Paths.h"

namespace nvxsock {

using namespace nvx::com;

// Each entry is a key path under HKEY_CLASSES_ROOT and its default value. For a path
// "/m/NvxWinSock.so", InprocServer32 gets that path and ToolboxBitmap32 gets "/m/NvxWinSock.so,
// 1". Keys with an empty value, such as Insertable and Control, count by their presence.
// MiscStatus has "0" as its default, with the status bits kept under its subkey "1".
std::vector<ClassKey> ClassKeys(const std::string& path) {
    const std::string control = "CLSID\\" + GuidToString(CLSID_NvxWinSock);
    const std::string page = "CLSID\\" + GuidToString(CLSID_NvxWinSockPropPage);
    const std::string progId = kControlProgId;
    return {
        {progId, kControlTypeName},
        {progId + "\\CLSID", GuidToString(CLSID_NvxWinSock)},
        {progId + "\\Insertable", ""},
        {control, kControlTypeName},
        {control + "\\ProgID", progId},
        {control + "\\InprocServer32", path},
        {control + "\\ToolboxBitmap32", path + ", 1"},
        {control + "\\MiscStatus", "0"},
        {control + "\\MiscStatus\\1", std::to_string(kMiscStatus)},
        {control + "\\Control", ""},
        {control + "\\TypeLib", GuidToString(LIBID_NvxWinSockLib)},
        {control + "\\Version", "1.0"},
        {control + "\\Insertable", ""},
        {page, kPageTypeName},
        {page + "\\InprocServer32", path},
    };
}

// Every key that ClassKeys writes lies under one of these three roots, so deleting them removes
// all the class keys. The type library is removed separately.
std::vector<std::string> ClassTrees() {
    return {kControlProgId, "CLSID\\" + GuidToString(CLSID_NvxWinSock),
            "CLSID\\" + GuidToString(CLSID_NvxWinSockPropPage)};
}

HRESULT RegisterServer(const std::string& modulePath) {
    // The type library is registered with the full module path, not the short form used for the
    // class keys.
    if (FAILED(RegisterTypeLib(TypeLibrary(), modulePath)))
        return SELFREG_E_TYPELIB;
    // Falls back to the full path when no short form can be had.
    std::string path = nvx::sys::ShortPath(modulePath);
    if (path.empty())
        path = modulePath;
    if (!WriteClassKeys(ClassKeys(path)))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT UnregisterServer() {
    // Same order as registration: type library first, then the key trees.
    if (FAILED(UnRegisterTypeLib(TypeLibrary())))
        return SELFREG_E_TYPELIB;
    if (!DeleteClassTrees(ClassTrees()))
        return SELFREG_E_CLASS;
    return S_OK;
}

}  // namespace nvxsock
