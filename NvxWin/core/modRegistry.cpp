/*
 * Turns the registry API into typed writes and reads of text, 32-bit numbers and bytes.
 * SetTypedValue and QueryTypedValue do the conversions. SetKeyValue, GetKeyValue and
 * WriteUserString build on them to open or create a key path and handle one text value under it,
 * and OpenKey closes the key when the scope ends. WriteSetting and ReadSetting add the program's
 * settings path under HKEY_LOCAL_MACHINE. The auto-dial functions read and rewrite two switches
 * under the user's Internet Settings key.
 */
#include "nvxwin/core/modRegistry.h"

#include <exception>

namespace nvxwin {
namespace reg = nvx::registry;
namespace {

// Every key is opened or created with query, set, create sub-key, enumerate, notify and link.
constexpr reg::REGSAM kKeyAccess = 0x3F;
// QueryTypedValue gives this for a stored type it does not convert; callers that compare with
// ERROR_SUCCESS treat it as a failure.
constexpr std::int32_t kOtherType = -1;

const char* const kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Empty parts are skipped: ("Tool", "") gives Software\Quorvan-Miradex\Tool, and ("", "Opts")
// gives Software\Quorvan-Miradex\Opts.
std::string SettingsKeyPath(const std::string& product, const std::string& section) {
    std::string path = "Software\\Quorvan-Miradex";
    if (!product.empty())
        path += "\\" + product;
    if (!section.empty())
        path += "\\" + section;
    return path;
}

// Closes a key at the end of a scope.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key_)
            reg::RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

    // Open fails on a missing path, while Create makes any missing keys and also opens an existing
    // one; either way the handle lands in key_ for the destructor.
    std::int32_t Open(HKEY root, const std::string& path) {
        return reg::RegOpenKeyEx(root, path.c_str(), 0, kKeyAccess, &key_);
    }
    std::int32_t Create(HKEY root, const std::string& path) {
        return reg::RegCreateKeyEx(root, path.c_str(), 0, nullptr, reg::REG_OPTION_NON_VOLATILE, kKeyAccess,
                                   nullptr, &key_, nullptr);
    }

private:
    // Null means there is nothing to close.
    HKEY key_ = nullptr;
};

std::int32_t Write(HKEY key, const std::string& name, reg::DWORD type, const void* data, std::size_t size) {
    return reg::RegSetValueEx(key, name.c_str(), 0, type, static_cast<const reg::BYTE*>(data),
                              static_cast<reg::DWORD>(size));
}

// Least significant byte first, whatever the host order: 1 gives {1,0,0,0}, and -2 (bits
// 0xFFFFFFFE) gives {0xFE,0xFF,0xFF,0xFF}.
std::vector<std::uint8_t> LittleEndian(std::int32_t number) {
    const auto bits = static_cast<std::uint32_t>(number);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::int32_t NumberFromBytes(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t number = 0;
    // Walks from the last byte down, so bytes[0] ends least significant: {0x01,0x02,0,0} gives
    // 0x0201, which is 513.
    for (std::size_t i = bytes.size(); i-- > 0;) number = number * 256 + bytes[i];
    return static_cast<std::int32_t>(number);
}

// An auto-dial switch: a number, or 4 bytes least significant first; anything else is 0.
std::int32_t AutoDialValue(HKEY key, const std::string& name) {
    std::int32_t type = 0;
    RegistryValue value = std::int32_t{0};
    if (QueryTypedValue(key, name, type, value) != reg::ERROR_SUCCESS)
        return 0;
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value))
        return bytes->size() == 4 ? NumberFromBytes(*bytes) : 0;
    if (const auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    // Text values land here and count as 0.
    return 0;
}

}  // namespace

std::int32_t SetTypedValue(HKEY key, const std::string& valueName, std::int32_t type,
                           const RegistryValue& value) {
    // The type code must match the variant's alternative: type REG_DWORD with a string value
    // breaks out and gives ERROR_INVALID_PARAMETER.
    switch (type) {
        case reg::REG_SZ:
            if (const auto* text = std::get_if<std::string>(&value)) {
                // The zero byte is part of the stored data, so "abc" is written as 4 bytes.
                const std::string data = *text + '\0';
                return Write(key, valueName, reg::REG_SZ, data.data(), data.size());
            }
            break;
        case reg::REG_DWORD:
            if (const auto* number = std::get_if<std::int32_t>(&value)) {
                // The number is written as explicit little-endian bytes, so the stored value does
                // not depend on the host's byte order.
                const auto data = LittleEndian(*number);
                return Write(key, valueName, reg::REG_DWORD, data.data(), data.size());
            }
            break;
        case reg::REG_BINARY:
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value))
                return Write(key, valueName, reg::REG_BINARY, bytes->data(), bytes->size());
            break;
    }
    return reg::ERROR_INVALID_PARAMETER;
}

std::int32_t QueryTypedValue(HKEY key, const std::string& valueName, std::int32_t& type,
                             RegistryValue& value) {
    std::int32_t result = reg::ERROR_SUCCESS;
    try {
        reg::DWORD storedType = 0;
        reg::DWORD size = 0;
        // The first call passes no buffer and asks only for the stored type and size; each case
        // then reads the data with that size.
        result = reg::RegQueryValueEx(key, valueName.c_str(), nullptr, &storedType, nullptr, &size);
        if (result != reg::ERROR_SUCCESS)
            return result;
        type = static_cast<std::int32_t>(storedType);
        switch (storedType) {
            case reg::REG_SZ: {
                // The size counts a stored terminating zero, so the text keeps it; GetKeyValue
                // drops it.
                std::string text(size, '\0');
                result = reg::RegQueryValueEx(key, valueName.c_str(), nullptr, &storedType,
                                              reinterpret_cast<reg::BYTE*>(text.data()), &size);
                // A failed second read leaves empty text, and `type` already holds the stored
                // type.
                text.resize(result == reg::ERROR_SUCCESS ? size : 0);
                value = std::move(text);
                return result;
            }
            case reg::REG_DWORD: {
                std::vector<std::uint8_t> bytes(4, 0);
                // Exactly 4 bytes are read, whatever size the first call reported.
                size = 4;
                result =
                    reg::RegQueryValueEx(key, valueName.c_str(), nullptr, &storedType, bytes.data(), &size);
                if (result == reg::ERROR_SUCCESS)
                    value = NumberFromBytes(bytes);
                return result;
            }
            case reg::REG_BINARY: {
                std::vector<std::uint8_t> bytes(size);
                result =
                    reg::RegQueryValueEx(key, valueName.c_str(), nullptr, &storedType, bytes.data(), &size);
                // Shrinks to the size the second read actually returned.
                bytes.resize(size);
                if (result == reg::ERROR_SUCCESS)
                    value = std::move(bytes);
                return result;
            }
            default:
                // `type` has already been set to the stored type, while `value` stays as it was.
                return kOtherType;
        }
    } catch (const std::exception&) {
        // Allocating a buffer of the reported size can throw; `result` then holds the code of the
        // last read that completed.
        return result;
    }
}

std::int32_t SetKeyValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                         const std::string& text) {
    OpenKey key;
    if (const std::int32_t result = key.Create(root, keyPath); result != reg::ERROR_SUCCESS)
        return result;
    return SetTypedValue(key.get(), valueName, reg::REG_SZ, text);
}

std::string GetKeyValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                        const std::string& defaultValue) {
    // Only opens the key, so reading never creates a key path.
    OpenKey key;
    if (key.Open(root, keyPath) != reg::ERROR_SUCCESS)
        return defaultValue;
    std::int32_t type = 0;
    RegistryValue value;
    if (QueryTypedValue(key.get(), valueName, type, value) != reg::ERROR_SUCCESS)
        return defaultValue;
    auto* text = std::get_if<std::string>(&value);
    if (!text)
        return defaultValue;
    // Only a stored zero is dropped: text written without one keeps its last character.
    if (!text->empty() && text->back() == '\0')
        text->pop_back();
    return *text;
}

std::int32_t WriteSetting(const std::string& product, const std::string& section,
                          const std::string& valueName, const std::string& text) {
    return SetKeyValue(reg::HKEY_LOCAL_MACHINE, SettingsKeyPath(product, section), valueName, text);
}

std::string ReadSetting(const std::string& product, const std::string& section, const std::string& valueName,
                        const std::string& defaultValue) {
    return GetKeyValue(reg::HKEY_LOCAL_MACHINE, SettingsKeyPath(product, section), valueName, defaultValue);
}

bool WriteUserString(const std::string& keyPath, const std::string& valueName, const std::string& text) {
    OpenKey key;
    // Short-circuit: nothing is written when the key cannot be created.
    return key.Create(reg::HKEY_CURRENT_USER, keyPath) == reg::ERROR_SUCCESS &&
           SetTypedValue(key.get(), valueName, reg::REG_SZ, text) == reg::ERROR_SUCCESS;
}

bool IsAutoDialForced() {
    OpenKey key;
    if (key.Open(reg::HKEY_CURRENT_USER, kInternetSettings) != reg::ERROR_SUCCESS)
        return false;
    // For example, EnableAutoDial 1 with NoNetAutoDial missing gives true, and NoNetAutoDial 1
    // gives false.
    return AutoDialValue(key.get(), "EnableAutoDial") == 1 && AutoDialValue(key.get(), "NoNetAutoDial") == 0;
}

void SetAutoDialValue(const std::string& valueName, std::int32_t value) {
    OpenKey key;
    if (key.Open(reg::HKEY_CURRENT_USER, kInternetSettings) != reg::ERROR_SUCCESS)
        return;
    reg::DWORD type = 0;
    // Asks only for the type, not the data; a missing value ends here, so nothing is ever created.
    if (reg::RegQueryValueEx(key.get(), valueName.c_str(), nullptr, &type, nullptr, nullptr) !=
        reg::ERROR_SUCCESS)
        return;
    // The browser's own setting, changed as a courtesy: a value that cannot be written leaves
    // the browser dialling as before, which the user was told it does.
    if (type == reg::REG_DWORD) {
        static_cast<void>(SetTypedValue(key.get(), valueName, reg::REG_DWORD, value));
    } else if (type == reg::REG_BINARY) {
        // A binary switch is rewritten as the 4 bytes that AutoDialValue reads back.
        static_cast<void>(SetTypedValue(key.get(), valueName, reg::REG_BINARY, LittleEndian(value)));
    }
}

}  // namespace nvxwin
