#pragma once
// What a call into the Vault library gives when the library cannot be loaded: the runtime's
// "file not found" error, named after the library file.
#include <cstdint>

namespace nvxwin::detail {

inline constexpr int32_t kLibraryNotFound = 53;
inline constexpr const char* kLibraryNotFoundText = "File not found: QMVault.dll";

}  // namespace nvxwin::detail
