#pragma once
// The optional record of the exit code in the registry (-K writes it, -k appends it).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pcident/RunSettings.h"

namespace pcident {

enum class RegistryRoot { LocalMachine, CurrentUser };

struct RegistryTarget {
    RegistryRoot root;
    std::string keyPath;
    std::string valueName;
};

// "HKCU\Software\Test\Result" names the value Result of the key Software\Test under HKCU. With a
// single name after the root, that name is both key and value. Root names are found by a
// case-sensitive search for "HKLM", then "HKCU", anywhere before the value name. None for an
// unusable path (no name after the root, an empty key or value name, no known root).
std::optional<RegistryTarget> ParseRegistryPath(std::string_view path);

// The registry calls the record makes, shaped after the Win32 ones.
class RegistryWriter {
public:
    virtual ~RegistryWriter() = default;
    // Opens or creates the key with full access; false when that fails.
    virtual bool CreateKey(RegistryRoot root, const std::string& keyPath) = 0;
    // The value of the open key read into a buffer of `bufferSize` bytes, as text up to its first
    // zero; none when it is absent or does not fit.
    virtual std::optional<std::string> QueryValue(const std::string& valueName, std::size_t bufferSize) = 0;
    // Writes `text` as REG_SZ into the open key.
    virtual bool SetString(const std::string& valueName, const std::string& text) = 0;
    virtual void CloseKey() = 0;
};

// Records `code` as the one-character text with that code (empty for 0), appended to the old text
// with -k. Nothing is recorded, and nothing reported, when the path or the key is unusable.
void RecordExitCode(std::uint8_t code, const RunSettings& settings, RegistryWriter& registry);

}  // namespace pcident
