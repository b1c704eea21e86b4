#pragma once
#include <optional>
#include <string>

namespace nvxsock::test {

// The bytes of a named section of a 64-bit ELF file, read from the file without loading it.
std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name);

}  // namespace nvxsock::test
