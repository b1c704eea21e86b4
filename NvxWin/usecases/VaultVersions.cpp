/*
 * Loads the BIOS or the package model from the Vault and returns its versions as Fields; only the
 * BIOS adds "installed". Each call loads again, so the values are the Vault's current ones.
 */
#include "VaultVersions.h"

#include "nvxwin/vault/INVXVAULTInfo.h"

namespace nvxwin::usecases {

Fields VaultVersions(INVXVAULTInfo& info, UpdateKind kind) {
    if (kind == UpdateKind::BIOS) {
        auto& bios = *info.VaultBIOS();
        bios.LoadValues();
        return {{"installed", bios.SystemVersion()},
                {"vault", bios.VAULTVersion()},
                {"web", bios.WebVersion()},
                {"web_size", bios.WebVersionSize()}};
    }
    auto& package = *info.VaultNvx();
    package.LoadValues();
    return {{"vault", package.VAULTVersion()},
            {"web", package.WebVersion()},
            {"web_size", package.WebVersionSize()}};
}

}  // namespace nvxwin::usecases
