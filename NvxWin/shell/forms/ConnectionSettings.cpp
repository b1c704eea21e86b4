#include "nvxwin/forms/ConnectionSettings.h"

#include "nvxwin/Texts.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin {

void ShowMissingSettings() {
    ui::Ui().MsgBox(LoadText(1702) + " " + LoadText(1703), ui::vbOKOnly | ui::vbCritical, LoadText(1500));
}

}  // namespace nvxwin
