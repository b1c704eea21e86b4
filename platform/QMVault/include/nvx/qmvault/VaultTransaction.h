#pragma once
// A group of Vault changes that stands or falls as a whole, even when the process is killed in
// the middle: the package installer's replacing of hundreds of files.
//
// While a transaction is open, every file that a write's close replaces and every file deleted is
// first named in a journal in the Vault (the folder ".~qmvundo", which no Vault name can reach)
// and moved there instead of being overwritten; every file a close creates is named there too.
// Each journal line reaches the disk (fsync) before the change it announces. Commit removes the
// journal, which makes the new files the Vault's; RollBack puts every moved file back and deletes
// the created ones. A journal whose process died (nobody holds its lock) is rolled back the next
// time any program opens the Vault, so the Vault is always either as it was before the
// transaction or as it is after its commit.
//
// One transaction at a time per Vault, across processes. The process that holds it is taken to
// have the Vault to itself: folder listings are kept between lookups (a changed folder time makes
// them be read again).
#include <cstdint>
#include <string>
#include <vector>

namespace nvx::qmvault {

// Opens a transaction: 0, or EBUSY when another process holds one, or the system's reason. A
// journal that a dead process left is rolled back first.
int32_t BeginVaultTransaction();

// Makes the changes final: 0, or the system's reason (the transaction then stays open).
int32_t CommitVaultTransaction();

// Puts the Vault back as it was at the start and ends the transaction. Gives the Vault names
// that could not be put back (empty when all were); the journal is then kept, and the next
// opening of the Vault tries again.
std::vector<std::string> RollBackVaultTransaction();

// Opens the Vault as any call does: rolls back a transaction that a dead process left, and
// removes the temporary files of writes that never ended. For programs that start with it.
void RecoverVault();

}  // namespace nvx::qmvault
