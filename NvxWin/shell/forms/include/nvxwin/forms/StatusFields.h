#pragma once
// The backend's status object as the windows read it (usecases::Backend::Status): every value is
// a string; a value that is not there reads as empty.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "nvxwin/usecases/Backend.h"

namespace nvxwin::forms {

// The text at `pointer` ("/bios/installed"); empty when there is none.
std::string StatusText(const nlohmann::json& status, const char* pointer);
// True when the value at `pointer` is "yes".
bool StatusYes(const nlohmann::json& status, const char* pointer);

// The support ticket as the Vault holds it (Latin-1 bytes), which the viewer, Save As and
// printing work on. Throws usecases::Refusal as Ticket() does.
std::string TicketBytes(const usecases::Versioned<std::string>& ticket);

// The text of a Refusal for a box: the backend's own text, or a generic one when it gave none.
std::string RefusalText(const usecases::Refusal& refusal);

// A save the backend refused; the window stays open with what the user typed. Changed (someone
// saved since the window read it): says so and asks whether to show what is saved now, and on Yes
// calls `reload`; any other refusal: the error box with the reason.
void ShowRefusedSave(const usecases::Refusal& refusal, const std::function<void()>& reload);

}  // namespace nvxwin::forms
