/*
 * Wraps registry calls around a single open key held in key_. CreateKey opens or creates a key
 * under the chosen root, and that key becomes the target of QueryValue and SetString until
 * CloseKey or the next CreateKey releases it. With no key open, both of those calls fail.
 */
#include "pcident/HiveRegistry.h"

#include "nvx/registry/WinReg.h"

namespace pcident {

namespace reg = nvx::registry;

namespace {
reg::HKEY Handle(void* key) {
    return static_cast<reg::HKEY>(key);
}
}  // namespace

bool HiveRegistry::CreateKey(RegistryRoot root, const std::string& keyPath) {
    // Any key still open is released first, so a failed create leaves no key open.
    CloseKey();
    char noClass[] = "";
    reg::HKEY key = nullptr;
    const reg::HKEY rootKey =
        root == RegistryRoot::LocalMachine ? reg::HKEY_LOCAL_MACHINE : reg::HKEY_CURRENT_USER;
    if (reg::RegCreateKeyEx(rootKey, keyPath.c_str(), 0, noClass, reg::REG_OPTION_NON_VOLATILE,
                            reg::KEY_ALL_ACCESS, nullptr, &key, nullptr) != reg::ERROR_SUCCESS) {
        return false;
    }
    key_ = key;
    return true;
}

std::optional<std::string> HiveRegistry::QueryValue(const std::string& valueName, std::size_t bufferSize) {
    if (!key_)
        return std::nullopt;
    std::string buffer(bufferSize, '\0');
    reg::DWORD type = 0;
    auto size = static_cast<reg::DWORD>(bufferSize);
    if (reg::RegQueryValueEx(Handle(key_), valueName.c_str(), nullptr, &type,
                             reinterpret_cast<reg::BYTE*>(buffer.data()), &size) != reg::ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size comes back as the number of bytes the value holds. It is capped at the buffer size,
    // and the text is then cut at its first zero byte.
    buffer.resize(std::min<std::size_t>(size, bufferSize));
    return buffer.substr(0, buffer.find('\0'));
}

bool HiveRegistry::SetString(const std::string& valueName, const std::string& text) {
    if (!key_)
        return false;
    return reg::RegSetValueEx(Handle(key_), valueName.c_str(), 0, reg::REG_SZ,
                              reinterpret_cast<const reg::BYTE*>(text.data()),
                              static_cast<reg::DWORD>(text.size())) == reg::ERROR_SUCCESS;
}

void HiveRegistry::CloseKey() {
    if (key_)
        reg::RegCloseKey(Handle(key_));
    key_ = nullptr;
}

}  // namespace pcident
