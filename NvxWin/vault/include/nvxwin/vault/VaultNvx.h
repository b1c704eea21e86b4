#pragma once
// The diagnostics-package versions: the one installed in the Vault ("Version" of section
// "Description" in "QMDiags.ini") and the one on the web with its size, which the web check
// stores here. The package is updated by the updater, never through this class.
#include <string>

namespace nvxwin {

class VaultNvx {
public:
    // Re-reads VAULTVersion; "Not available" when the Vault, the file or the key is missing.
    void LoadValues();
    // LoadValues, then false: this class never updates the package.
    bool CanUpdate();
    // Does nothing and returns false.
    bool Update(bool pClear);

    // The stored text, or "Not available" when it is empty.
    std::string WebVersion() const;
    void WebVersion(std::string value) { webVersion_ = std::move(value); }
    const std::string& VAULTVersion() const { return vaultVersion_; }
    void VAULTVersion(std::string value) { vaultVersion_ = std::move(value); }
    // The stored text, or "Unknown" when it is empty.
    std::string WebVersionSize() const;
    void WebVersionSize(std::string value) { webVersionSize_ = std::move(value); }

private:
    std::string webVersion_;
    std::string vaultVersion_;
    std::string webVersionSize_;
    bool canUpdate_ = false;
};

}  // namespace nvxwin
