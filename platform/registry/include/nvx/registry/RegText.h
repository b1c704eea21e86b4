#pragma once
// The hive file format: the text form of "Windows Registry Editor Version 5.00".
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\Software\Quorvan-Miradex]
//   @="default value"
//   "Type"="1"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,00
//   "Raw"=hex(1):61,62
//
// Strings escape only \\ and \". A REG_SZ is kept as its raw bytes: it is written as a quoted
// string when it ends in exactly one zero byte (the zero is not written) and holds no other zero
// or control character, otherwise as hex(1). A REG_DWORD of four bytes is written as dword:,
// REG_BINARY as hex:, every other type (or an odd-sized dword) as hex(N): so that nothing is
// lost in a round trip. Hex lists may continue on the next line after a trailing backslash.
#include <memory>
#include <string>
#include <string_view>

#include "nvx/registry/Key.h"

namespace nvx::registry {

inline constexpr std::string_view kRegHeader = "Windows Registry Editor Version 5.00";

struct ParsedHive {
    std::unique_ptr<Key> root;  // null when the text is not a hive
    std::size_t errorLine = 0;  // 1-based line of the first fault
    std::string error;          // what is wrong with it, for a human
};

// Parses hive text whose keys all lie below `rootName` (e.g. "HKEY_LOCAL_MACHINE"). Empty text
// is an empty hive. Anything else that is not exactly this format is refused.
ParsedHive ParseRegText(std::string_view text, std::string_view rootName);

// The text of a hive: the header, then every key below the root in enumeration order.
std::string FormatRegText(const Key& root, std::string_view rootName);

}  // namespace nvx::registry
