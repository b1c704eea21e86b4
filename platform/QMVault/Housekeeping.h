#pragma once
// What the library tidies when it opens a Vault: a transaction that a dead process left is put
// back (Journal.h), and the temporary files of writes that never reached their close are removed.
#include <string>

namespace nvx::qmvault {

// Called with the opened Vault folder before every lookup. The journal check is one look at the
// Vault root; the walk for abandoned temporary files runs once per Vault and process.
void OpenVault(int root, const std::string& path);

// Removes the temporary files in one folder that no writer holds any more.
void RemoveAbandonedTemps(int folder);

// The same in every folder of the Vault.
void RemoveAbandonedTempsEverywhere(int root);

}  // namespace nvx::qmvault
