#include "nvxwin/forms/ConnectionSettings.h"

#include "nvxwin/Texts.h"
#include "nvxwin/ui/UiServices.h"
#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {

std::string ApplyDefaultConnectionType(VaultNetwork& network, const VaultSystem& system) {
    const std::string& type = network.ConnectionType();
    if (type != "0" && type != "1")
        network.ConnectionType(system.SystemType() == "MERIDIAN" ? "1" : "0");
    return network.ConnectionType();
}

void ShowMissingSettings() {
    ui::Ui().MsgBox(LoadText(txt::kMsgMissingOptions) + " " + LoadText(txt::kMsgPressChangeSettings),
                    ui::vbOKOnly | ui::vbCritical, LoadText(txt::kTitleError));
}

}  // namespace nvxwin
