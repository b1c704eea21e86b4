#pragma once
// The program's only path to the registry: typed values on an open key, the program's own
// settings under HKEY_LOCAL_MACHINE\Software\Quorvan-Miradex, the per-user strings (RunOnce)
// and the browser's auto-dial switches. Nothing here shows a message: reads fall back to a
// default, writes report the Windows result code.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "nvx/registry/WinReg.h"

namespace nvxwin {

using nvx::registry::HKEY;

// What a registry value holds: text (type 1), a 32-bit number (type 4) or bytes (type 3).
using RegistryValue = std::variant<std::string, std::int32_t, std::vector<std::uint8_t>>;

// Writes a value of type 1 (the text and one zero byte), 4 (the number) or 3 (the bytes).
// Gives the write's result code; ERROR_INVALID_PARAMETER (87) for another type code or a value
// that does not fit the type.
[[nodiscard]] std::int32_t SetTypedValue(HKEY key, const std::string& valueName, std::int32_t type,
                                         const RegistryValue& value);

// Reads a value into `type` and `value`: a type-1 value is the stored text including its zero
// byte when one is stored. Gives the result code of the last read, -1 for a value of another
// type; when the value cannot be found both outputs stay as they were.
std::int32_t QueryTypedValue(HKEY key, const std::string& valueName, std::int32_t& type,
                             RegistryValue& value);

// Creates (or opens) the key path below `root` and writes `text` as a type-1 value.
[[nodiscard]] std::int32_t SetKeyValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                                       const std::string& text);

// The type-1 value at the key path without its terminating zero, or `defaultValue` when the key
// or the value is missing or the value is not text.
std::string GetKeyValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                        const std::string& defaultValue);

// The program's settings: HKEY_LOCAL_MACHINE\Software\Quorvan-Miradex[\product][\section].
[[nodiscard]] std::int32_t WriteSetting(const std::string& product, const std::string& section,
                                        const std::string& valueName, const std::string& text);
std::string ReadSetting(const std::string& product, const std::string& section, const std::string& valueName,
                        const std::string& defaultValue);

// Writes a text value under HKEY_CURRENT_USER, creating the key path; false when that fails.
[[nodiscard]] bool WriteUserString(const std::string& keyPath, const std::string& valueName,
                                   const std::string& text);

// True when the browser always dials: EnableAutoDial is 1 and NoNetAutoDial is 0 (missing
// values count as 0; a binary value counts only when it is exactly 4 bytes).
bool IsAutoDialForced();

// Rewrites an existing auto-dial value (number or 4-byte binary) with `value`; a missing value
// or one of another type is left alone.
void SetAutoDialValue(const std::string& valueName, std::int32_t value);

}  // namespace nvxwin
