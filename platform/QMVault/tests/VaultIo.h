#pragma once
// Whole-file reads and writes through the library, for the tests.
#include <optional>
#include <string>

#include "nvx/qmvault/QMVault.h"

namespace nvx::qmvault {

inline std::optional<std::string> ReadVault(const std::string& name) {
    const uint32_t handle = waVault_fopen(name.c_str(), "r");
    if (handle == 0)
        return std::nullopt;
    std::string content;
    char chunk[700];
    for (int32_t n; (n = waVault_fread(chunk, 1, sizeof chunk, handle)) > 0;) content.append(chunk, n);
    waVault_fclose(handle);
    return content;
}

// 0 when the whole content was written and committed.
inline int32_t WriteVault(const std::string& name, const std::string& content, const char* mode = "w") {
    const uint32_t handle = waVault_fopen(name.c_str(), mode);
    if (handle == 0)
        return -100;
    waVault_fwrite(content.data(), 1, static_cast<int32_t>(content.size()), handle);
    return waVault_fclose(handle);
}

}  // namespace nvx::qmvault
