#pragma once
// The BIOS versions: the one in the machine (from the desktop tool "vidavari"), the one waiting
// in the Vault to be flashed ("NewVersion" of "BIOS.INI"), and the newest on the web with its
// size, which the web check stores here. Nothing here reports an error: what is not learnt
// reads "Not available" (the web size "Unknown").
#include <string>

namespace nvxwin {

class VaultBIOS {
public:
    // Re-learns SystemVersion, VAULTVersion and whether a flash from the Vault is possible.
    // The web values are left as they are.
    void LoadValues();
    // LoadValues, then whether "BIOS.INI" holds a "NewVersion" key.
    bool CanUpdate();
    // Schedules the off-line BIOS flash, clearing the BIOS settings when pClear is set. False when
    // the Vault is absent or a file could not be read or written; then nothing is scheduled
    // ("config.sys" and "vaultconf.ini" are as they were).
    bool Update(bool pClear);
    // Why the last Update failed, for the user; empty after a success.
    const std::string& LastError() const { return lastError_; }

    // The stored text, or "Not available" when it is empty.
    std::string WebVersion() const;
    void WebVersion(std::string value) { webVersion_ = std::move(value); }
    // The stored text, or "Unknown" when it is empty.
    std::string WebVersionSize() const;
    void WebVersionSize(std::string value) { webVersionSize_ = std::move(value); }
    // Read-only: assignments are accepted and ignored.
    const std::string& VAULTVersion() const { return vaultVersion_; }
    void VAULTVersion(const std::string&) {}
    const std::string& SystemVersion() const { return systemVersion_; }
    void SystemVersion(const std::string&) {}

private:
    std::string webVersion_;
    std::string vaultVersion_;
    std::string systemVersion_;
    std::string webVersionSize_;
    bool canUpdate_ = false;
    std::string lastError_;
};

}  // namespace nvxwin
