#pragma once
// The machine-information aggregate for the two update commands that still schedule the off-line
// run themselves.
#include <memory>

#include "nvxwin/vault/INVXVAULTInfo.h"

namespace nvxwin {

// The aggregate, created (and so loaded) on first use.
INVXVAULTInfo& VaultInfo();
// Releases the aggregate; the next use creates a new one. For the end of a run.
void ReleaseVaultInfo();

}  // namespace nvxwin
