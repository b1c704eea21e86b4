/*
 * Reads string values out of the backend's JSON status by JSON pointer, turns a versioned support
 * ticket into Latin-1 bytes for the Vault, and reports a refused save. StatusText gives an empty
 * string, and StatusYes gives false, when the value is missing or is not a string. ShowRefusedSave
 * offers to reload only when the refusal kind is Changed.
 */
#include "nvxwin/forms/StatusFields.h"

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/UiServices.h"
#include "nvxwin/vault/AnsiText.h"

namespace nvxwin::forms {

std::string StatusText(const nlohmann::json& status, const char* pointer) {
    const nlohmann::json::json_pointer at(pointer);
    if (!status.contains(at))
        return {};
    const nlohmann::json& value = status.at(at);
    return value.is_string() ? value.get<std::string>() : std::string();
}

bool StatusYes(const nlohmann::json& status, const char* pointer) {
    return StatusText(status, pointer) == "yes";
}

std::string TicketBytes(const usecases::Versioned<std::string>& ticket) {
    std::string bytes;
    // A false from ToLatin1 becomes a Failed refusal, so callers handle it like any other refused
    // operation.
    if (!ToLatin1(ticket.value, bytes))
        throw usecases::Refusal(usecases::RefusalKind::Failed,
                                "The support ticket holds characters the Vault cannot hold.");
    return bytes;
}

std::string RefusalText(const usecases::Refusal& refusal) {
    const std::string text = refusal.what();
    // An empty message falls back to the generic error text, so the box is never blank.
    return text.empty() ? LoadText(txt::kWordGenericError) : text;
}

void ShowRefusedSave(const usecases::Refusal& refusal, const std::function<void()>& reload) {
    if (refusal.kind != usecases::RefusalKind::Changed) {
        ErrorBox(RefusalText(refusal));
        return;
    }
    // No is the default button, so pressing Enter alone does not reload.
    if (ui::Ui().MsgBox(RefusalText(refusal) + "\r\n\r\n" + LoadText(txt::kMsgShowWhatIsSavedNow),
                        ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2,
                        LoadText(txt::kTitleError)) != ui::vbYes)
        return;
    // A refusal during the reload is reported here and not passed on, so the caller's window stays
    // open.
    try {
        reload();
    } catch (const usecases::Refusal& again) {
        ErrorBox(RefusalText(again));
    }
}

}  // namespace nvxwin::forms
