#include "nvxwin/forms/ActionSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include "nvxwin/AppState.h"
#include "nvxwin/Texts.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin::forms {

void ApplyDefaultConnectionType(VaultNetwork& network, const std::string& systemType) {
    const std::string& type = network.ConnectionType();
    if (type != "0" && type != "1")
        network.ConnectionType(systemType == "MERIDIAN" ? "1" : "0");
}

bool SettingsMissing(std::initializer_list<const QLineEdit*> required, const QLineEdit* dialTo) {
    bool missing = dialTo && dialTo->isVisibleTo(dialTo->window()) && dialTo->text().isEmpty();
    for (const QLineEdit* field : required) missing = missing || field->text().isEmpty();
    if (missing)
        ui::Ui().MsgBox(LoadText(1702) + " " + LoadText(1703), ui::vbOKOnly | ui::vbCritical, LoadText(1500));
    return missing;
}

void LockField(QLineEdit* field) {
    field->setReadOnly(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    field->setPalette(palette);
}

bool IsMeridian() {
    return VaultInfo().VaultSystem()->SystemType() == "MERIDIAN";
}

}  // namespace nvxwin::forms
