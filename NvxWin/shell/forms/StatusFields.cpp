#include "nvxwin/forms/StatusFields.h"

#include "nvxwin/texts/Texts.h"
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
    if (!ToLatin1(ticket.value, bytes))
        throw usecases::Refusal(usecases::RefusalKind::Failed,
                                "The support ticket holds characters the Vault cannot hold.");
    return bytes;
}

std::string RefusalText(const usecases::Refusal& refusal) {
    const std::string text = refusal.what();
    return text.empty() ? LoadText(txt::kWordGenericError) : text;
}

}  // namespace nvxwin::forms
