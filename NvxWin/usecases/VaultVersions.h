#pragma once
// The BIOS or package versions as the Vault's models hold them, as the Backend gives them.
#include "nvxwin/usecases/Backend.h"

namespace nvxwin {
class INVXVAULTInfo;
}

namespace nvxwin::usecases {

// "vault", "web", "web_size", and for the BIOS "installed".
Fields VaultVersions(INVXVAULTInfo& info, UpdateKind kind);

}  // namespace nvxwin::usecases
