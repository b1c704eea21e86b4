/*
 * Shows the error box saying options are missing, joining two texts of the current language.
 */
#include "nvxwin/forms/ConnectionSettings.h"

#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/UiServices.h"

namespace nvxwin {

void ShowMissingSettings() {
    ui::Ui().MsgBox(LoadText(txt::kMsgMissingOptions) + " " + LoadText(txt::kMsgPressChangeSettings),
                    ui::vbOKOnly | ui::vbCritical, LoadText(txt::kTitleError));
}

}  // namespace nvxwin
