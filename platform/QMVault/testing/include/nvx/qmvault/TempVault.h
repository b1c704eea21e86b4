#pragma once
// For tests: a private Vault folder that NVX_VAULT points at for the test's lifetime. The Vault
// is a subfolder of a private temporary folder, so names that try to leave the Vault have a real
// place to reach and a test can check that nothing got there.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "nvx/test/TempDir.h"

namespace nvx::qmvault {

class TempVault {
public:
    TempVault() : vault_(dir_.path() / "vault"), env_("NVX_VAULT", vault_.string()) {
        std::filesystem::create_directories(vault_);
    }

    const std::filesystem::path& path() const { return vault_; }
    // The folder around the Vault: outside it, yet private to the test.
    const std::filesystem::path& outside() const { return dir_.path(); }

    // Local names below the Vault, with "/" between folders.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        return dir_.write("vault/" + name, bytes);
    }
    std::string read(const std::string& name) const { return dir_.read("vault/" + name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(vault_ / name); }

    // What a folder of the Vault holds on disk, sorted, including temporary files.
    std::vector<std::string> entries(const std::string& folder = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(vault_ / folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    test::TempDir dir_;
    std::filesystem::path vault_;
    test::ScopedEnv env_;
};

}  // namespace nvx::qmvault
