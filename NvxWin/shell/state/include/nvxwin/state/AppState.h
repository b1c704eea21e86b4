#pragma once
// The objects that live for the whole run of the program: the machine-information aggregate and
// the readme file object. The main window, its dialogs and the package update share them here.
#include <memory>

#include "nvxwin/vault/INVXVAULTInfo.h"
#include "nvxwin/vault/INVXWVaultFile.h"

namespace nvxwin {

// The aggregate, created (and so loaded) on first use.
INVXVAULTInfo& VaultInfo();
// Releases the aggregate and creates a fresh one, which reads every model again.
void ReplaceVaultInfo();
// Releases the aggregate; the next use creates a new one. For the end of a run.
void ReleaseVaultInfo();
bool HasVaultInfo();

// The Vault's "readme.txt" as loaded at start-up (or after a package update); empty when it did
// not open.
std::shared_ptr<INVXWVaultFile> ReadmeFile();
void SetReadmeFile(std::shared_ptr<INVXWVaultFile> file);
// Opens "readme.txt" of the Vault for reading, loads and closes it, and keeps it as the readme
// file object (empty when it does not open).
void LoadReadmeFile();

}  // namespace nvxwin
