// The support ticket: read with its version, and the six comment fields saved with the comments
// editor's rules.
#include <array>

#include "ContentVersion.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/LocalBackend.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/CommentRules.h"
#include "nvxwin/vault/ConnectionRules.h"
#include "nvxwin/vault/VaultSupportTicket.h"

namespace nvxwin::usecases {
namespace {

// Ties a comment key to the rule field CommentRefusal checks and to the ticket's setter, called
// through a member pointer.
struct CommentSlot {
    const char* key;
    CommentField field;
    void (VaultSupportTicket::*set)(std::string);
};
const std::array<CommentSlot, 6> kSlots = {{
    {"os", CommentField::OperatingSystem, &VaultSupportTicket::OperatingSystem},
    {"components", CommentField::Components, &VaultSupportTicket::ComponentsNotDetected},
    {"applications", CommentField::Applications, &VaultSupportTicket::ApplicationsUsed},
    {"symptom", CommentField::Symptom, &VaultSupportTicket::Symptom},
    {"occurs", CommentField::WhenOccurs, &VaultSupportTicket::WhenOccurs},
    {"other", CommentField::Other, &VaultSupportTicket::OtherComments},
}};

// Linear search over the six slots; an unknown key gives nullptr.
const CommentSlot* FindSlot(const std::string& key) {
    for (const CommentSlot& slot : kSlots)
        if (key == slot.key)
            return &slot;
    return nullptr;
}

// Refuses with NoTicket when the loaded ticket is not present, using the ticket's own error text
// when it has one.
void LoadPresentTicket(VaultSupportTicket& ticket) {
    RequireVault();
    ticket.LoadValues();
    if (!ticket.IsPresent())
        throw Refusal(RefusalKind::NoTicket,
                      ticket.LastError().empty()
                          ? "The utility partition holds no support ticket (qmsuppt.txt)."
                          : ticket.LastError());
}

}  // namespace

// The version is worked out from the raw Latin-1 bytes, and only the returned text is converted to
// UTF-8.
Versioned<std::string> LocalBackend::Ticket() {
    VaultSupportTicket ticket;
    LoadPresentTicket(ticket);
    return {FromLatin1(ticket.SupportTicket()), ContentVersion(ticket.SupportTicket())};
}

std::string LocalBackend::SaveComments(const Fields& fields, const std::string& version) {
    // Every value is checked before anything is read or written: one refusal writes nothing.
    if (fields.empty())
        throw Refusal(RefusalKind::InvalidArgument, "no comment field given; nothing was changed");
    // This checking pass touches neither the Vault nor the ticket, so any refusal leaves the file
    // as it was.
    for (const auto& [key, value] : fields) {
        const CommentSlot* slot = FindSlot(key);
        if (!slot)
            throw Refusal(RefusalKind::InvalidArgument,
                          "\"" + key +
                              "\" is no comment field (os, components, applications, symptom, occurs, "
                              "other); nothing was changed");
        if (const std::string refusal = CommentRefusal(slot->field, value); !refusal.empty())
            throw Refusal(RefusalKind::InvalidArgument, key + ": " + refusal + "; nothing was changed");
    }
    VaultSupportTicket ticket;
    LoadPresentTicket(ticket);
    // The version is checked against the ticket as just loaded, after the field checks have all
    // passed.
    RequireVersion(ContentVersion(ticket.SupportTicket()), version, txt::kMsgTicketChangedSinceRead);
    // FindSlot cannot give nullptr here, because the first loop refused any unknown key. Each
    // value goes through TicketLines before it is set.
    for (const auto& [key, value] : fields) (ticket.*FindSlot(key)->set)(TicketLines(value));
    if (!ticket.SaveValues())
        throw Refusal(RefusalKind::Failed,
                      ticket.LastError().empty() ? LoadText(txt::kWordGenericError) : ticket.LastError());
    // The ticket is loaded again, so the returned version is taken from what was actually stored.
    ticket.LoadValues();
    return ContentVersion(ticket.SupportTicket());
}

}  // namespace nvxwin::usecases
