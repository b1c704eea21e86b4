#include "nvxwin/forms/ActionSettings.h"

#include <QLineEdit>

#include "nvxwin/AppState.h"
#include "nvxwin/forms/ConnectionSettings.h"

namespace nvxwin::forms {

bool SettingsMissing(std::initializer_list<const QLineEdit*> required, const QLineEdit* dialTo) {
    bool missing = dialTo && dialTo->isVisibleTo(dialTo->window()) && dialTo->text().isEmpty();
    for (const QLineEdit* field : required) missing = missing || field->text().isEmpty();
    if (missing)
        ShowMissingSettings();
    return missing;
}

bool IsMeridian() {
    return VaultInfo().VaultSystem()->SystemType() == "MERIDIAN";
}

}  // namespace nvxwin::forms
