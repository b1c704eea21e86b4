#pragma once
// The transaction's journal, as the library's file calls use it (VaultTransaction.h). Call with
// the library lock held.
#include <cstdint>
#include <string>

namespace nvx::qmvault {

// True while this process holds an open transaction.
bool InTransaction();

// Announces in the journal that the file `leaf` of `folder` (Vault name `name`) is about to be
// replaced or deleted, then moves it into the journal folder. 0, or the system's reason (the
// file then stays where it was).
int32_t MoveAside(int folder, const std::string& leaf, const std::string& name);

// Announces in the journal that the file `name` is about to be created. 0 or the reason.
int32_t AnnounceCreate(const std::string& name);

// Rolls back a journal left in the Vault by a process that died; nothing while its process lives.
void RecoverAbandonedJournal(int root);

}  // namespace nvx::qmvault
