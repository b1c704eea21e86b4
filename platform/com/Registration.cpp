/*
 * Writes and removes type library, interface and class registrations under HKEY_CLASSES_ROOT
 * through the registry layer. RegisterTypeLib writes a version key with FLAGS, HELPDIR and a
 * per-locale module path. It then writes, for each interface, an Interface key that names the
 * dispatch proxy and points back to the library. UnRegisterTypeLib reverses this: it drops the
 * library key once no version is left and deletes only those interfaces whose TypeLib value still
 * names this library. The helpers turn registry status codes into bool, and each writer stops at
 * its first failure.
 */
#include "nvx/com/Registration.h"

#include <cstdio>
#include <filesystem>

#include "nvx/registry/WinReg.h"

namespace nvx::com {

namespace reg = nvx::registry;

namespace {

// The standard marshaller of dispatch interfaces, named as the proxy of each one we register.
constexpr const char* kDispatchProxy = "{00020420-0000-0000-C000-000000000046}";

bool SetText(reg::HKEY key, const char* name, const std::string& text) {
    // The size includes the terminating null, because REG_SZ data carries it.
    return reg::RegSetValueEx(key, name, 0, reg::REG_SZ, reinterpret_cast<const reg::BYTE*>(text.c_str()),
                              static_cast<reg::DWORD>(text.size() + 1)) == reg::ERROR_SUCCESS;
}

// Creates the key below HKEY_CLASSES_ROOT and sets its default value (and one named value).
bool WriteKey(const std::string& path, const std::string& value, const char* name2 = nullptr,
              const std::string& value2 = {}) {
    reg::HKEY key = nullptr;
    if (reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, reg::REG_OPTION_NON_VOLATILE,
                            reg::KEY_WRITE, nullptr, &key, nullptr) != reg::ERROR_SUCCESS)
        return false;
    // A null name sets the key's default value.
    bool ok = SetText(key, nullptr, value);
    if (ok && name2)
        ok = SetText(key, name2, value2);
    reg::RegCloseKey(key);
    return ok;
}

bool DeleteTree(const std::string& path) {
    const reg::LONG code = reg::RegDeleteTree(reg::HKEY_CLASSES_ROOT, path.c_str());
    // A missing tree counts as success, so unregistering twice does not fail.
    return code == reg::ERROR_SUCCESS || code == reg::ERROR_FILE_NOT_FOUND;
}

std::optional<std::string> DefaultText(const std::string& path) {
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, path.c_str(), 0, reg::KEY_QUERY_VALUE, &key) !=
        reg::ERROR_SUCCESS)
        return std::nullopt;
    char data[256] = {};
    // One byte is held back so data stays null-terminated even when the value fills the buffer; a
    // value too long for it makes the query fail and gives nullopt.
    reg::DWORD size = sizeof data - 1;
    reg::DWORD type = 0;
    const bool ok = reg::RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<reg::BYTE*>(data),
                                         &size) == reg::ERROR_SUCCESS;
    reg::RegCloseKey(key);
    if (!ok)
        return std::nullopt;
    return std::string(data);
}

std::string VersionText(const TypeLibDesc& library) {
    // For example, major 1 and minor 0 give "1.0".
    return std::to_string(library.major) + "." + std::to_string(library.minor);
}

}  // namespace

HRESULT RegisterTypeLib(const TypeLibDesc& library, const std::string& modulePath) {
    const std::string libid = GuidToString(library.libid);
    const std::string version = VersionText(library);
    const std::string base = "TypeLib\\" + libid + "\\" + version;
    char lcid[16];
    // The locale is written in lowercase hex with no padding: lcid 0 gives "0" and 0x409 gives
    // "409".
    std::snprintf(lcid, sizeof lcid, "%x", library.lcid);
    // HELPDIR is the folder that contains the module.
    const std::string helpDir = std::filesystem::path(modulePath).parent_path().string();
    bool ok = WriteKey(base, library.help ? library.help : "") &&
              WriteKey(base + "\\FLAGS", std::to_string(library.flags)) &&
              WriteKey(base + "\\HELPDIR", helpDir) && WriteKey(base + "\\" + lcid + "\\linux64", modulePath);
    // Stops at the first failed write; keys written before it stay in place.
    for (const InterfaceDesc* i : library.interfaces) {
        if (!ok)
            break;
        const std::string key = "Interface\\" + GuidToString(i->iid);
        ok = WriteKey(key, i->name) && WriteKey(key + "\\ProxyStubClsid", kDispatchProxy) &&
             WriteKey(key + "\\ProxyStubClsid32", kDispatchProxy) &&
             WriteKey(key + "\\TypeLib", libid, "Version", version);
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(const TypeLibDesc& library) {
    const std::string libid = GuidToString(library.libid);
    bool ok = DeleteTree("TypeLib\\" + libid + "\\" + VersionText(library));
    // The library's key goes too when no other version is left in it.
    reg::HKEY key = nullptr;
    // If the libid key cannot be opened, for instance because it is already gone, this step is
    // skipped.
    if (ok && reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, ("TypeLib\\" + libid).c_str(), 0, reg::KEY_READ,
                                &key) == reg::ERROR_SUCCESS) {
        char name[256];
        reg::DWORD length = sizeof name;
        // Asking for subkey index 0 returns ERROR_NO_MORE_ITEMS only when the key has no subkeys
        // left.
        const bool empty = reg::RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) ==
                           reg::ERROR_NO_MORE_ITEMS;
        reg::RegCloseKey(key);
        if (empty)
            ok = DeleteTree("TypeLib\\" + libid);
    }
    // An absent TypeLib value (nullopt) compares unequal to libid, so an interface registered by
    // no library is left alone.
    for (const InterfaceDesc* i : library.interfaces) {
        const std::string path = "Interface\\" + GuidToString(i->iid);
        // Only an interface that this library registered.
        if (ok && DefaultText(path + "\\TypeLib") == libid)
            ok = DeleteTree(path);
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

bool WriteClassKeys(const std::vector<ClassKey>& keys) {
    // Stops at the first failure; keys already written stay.
    for (const ClassKey& k : keys)
        if (!WriteKey(k.path, k.value))
            return false;
    return true;
}

bool DeleteClassTrees(const std::vector<std::string>& paths) {
    bool ok = true;
    // DeleteTree is evaluated before ok, so every path is still attempted after a failure, and the
    // result is false if any one failed.
    for (const std::string& p : paths) ok = DeleteTree(p) && ok;
    return ok;
}

}  // namespace nvx::com
