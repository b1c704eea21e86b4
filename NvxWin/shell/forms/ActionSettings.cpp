#include "nvxwin/forms/ActionSettings.h"

#include "nvxwin/forms/ConnectionSettings.h"
#include "nvxwin/state/AppState.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin::forms {

bool SettingsMissing(SettingsUse use) {
    const bool missing = nvxwin::SettingsMissing(*VaultInfo().VaultNetwork(), use);
    if (missing)
        ShowMissingSettings();
    return missing;
}

bool IsMeridian() {
    return nvxwin::IsMeridian(*VaultInfo().VaultSystem());
}

}  // namespace nvxwin::forms
