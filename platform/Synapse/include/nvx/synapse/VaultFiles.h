#pragma once
// Whole-file reads and writes of Vault files through QMVault. Every write goes through QMVault's
// "w" mode, which replaces the file only when it is closed whole: an interrupted write leaves the
// old file.
#include <cstdint>
#include <optional>
#include <string>

namespace nvx::synapse {

// The bytes of a Vault file; nullopt when it does not exist or cannot be read.
std::optional<std::string> ReadVaultFile(const std::string& name);

// Outcome of a write: 0 on success, otherwise an errno-style code (ENOSPC when the Vault is full).
struct VaultWriteResult {
    int code = 0;
    explicit operator bool() const { return code == 0; }
};

VaultWriteResult WriteVaultFile(const std::string& name, const std::string& bytes);

// Copies a local file into the Vault in pieces; the Vault file appears only when all is written.
VaultWriteResult CopyIntoVault(const std::string& localPath, const std::string& name);

// Spoils a Vault file opened for writing, so that closing it keeps the old file.
void AbandonVaultWrite(std::uint32_t handle);

// True when the Vault holds a file (not a folder) of that name.
bool VaultFileExists(const std::string& name);
// True when the Vault holds a folder of that name; the empty name is the Vault root.
bool VaultFolderExists(const std::string& name);

}  // namespace nvx::synapse
