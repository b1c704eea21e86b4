#include "nvxwin/state/AppState.h"

namespace nvxwin {
namespace {

std::unique_ptr<INVXVAULTInfo>& Aggregate() {
    static std::unique_ptr<INVXVAULTInfo> aggregate;
    return aggregate;
}

}  // namespace

INVXVAULTInfo& VaultInfo() {
    if (!Aggregate())
        Aggregate() = std::make_unique<INVXVAULTInfo>();
    return *Aggregate();
}

void ReleaseVaultInfo() {
    Aggregate().reset();
}

}  // namespace nvxwin
