#pragma once
// The support ticket "qmsuppt.txt" of the Vault: six values the user may edit, cut out of the
// file between its heads and labels, and the preamble and trailer that the off-line diagnostics
// wrote, kept byte for byte. Nothing here reports an error.
#include <string>

#include "nvxwin/vault/SupportTicketText.h"

namespace nvxwin {

class VaultSupportTicket {
public:
    // Reads the ticket and sets every member. A missing Vault or file (or one that cannot be
    // read) leaves the object as it was; a malformed file gives partial values.
    void LoadValues();
    // Writes the ticket in the fixed layout (the file as it was read while no value has changed).
    // Writes nothing unless a load has found the file: a ticket never read has no preamble or
    // trailer to keep. False when it could not be written, or when the loaded file's sections
    // were out of order (it is never overwritten then); LastError then says why.
    [[nodiscard]] bool SaveValues();
    // Schedules the off-line diagnostics run that refreshes the ticket. `ComputerType` is the
    // SystemType of VaultSystem; "vaultconf.ini" is edited unless it is "MERIDIAN". False when
    // the Vault is absent or a file could not be read or written; then nothing is scheduled.
    bool Update(const std::string& ComputerType);
    // Why the last SaveValues or Update failed, for the user; empty after a success.
    const std::string& LastError() const { return lastError_; }

    const std::string& OperatingSystem() const { return pieces_.OperatingSystem; }
    void OperatingSystem(std::string value) { pieces_.OperatingSystem = std::move(value); }
    const std::string& ComponentsNotDetected() const { return pieces_.ComponentsNotDetected; }
    void ComponentsNotDetected(std::string value) { pieces_.ComponentsNotDetected = std::move(value); }
    const std::string& ApplicationsUsed() const { return pieces_.ApplicationsUsed; }
    void ApplicationsUsed(std::string value) { pieces_.ApplicationsUsed = std::move(value); }
    const std::string& Symptom() const { return pieces_.Symptom; }
    void Symptom(std::string value) { pieces_.Symptom = std::move(value); }
    const std::string& WhenOccurs() const { return pieces_.WhenOccurs; }
    void WhenOccurs(std::string value) { pieces_.WhenOccurs = std::move(value); }
    const std::string& OtherComments() const { return pieces_.OtherComments; }
    void OtherComments(std::string value) { pieces_.OtherComments = std::move(value); }

    // The whole file as last loaded (not refreshed by SaveValues). Read-only: assignments are
    // accepted and ignored.
    const std::string& SupportTicket() const { return supportTicket_; }
    void SupportTicket(const std::string&) {}
    // True once a load has found and read the file. Read-only.
    bool IsPresent() const { return isPresent_; }
    void IsPresent(bool) {}

private:
    SupportTicketPieces pieces_;
    SupportTicketPieces loadedPieces_;  // as the last load cut them
    std::string supportTicket_;
    bool isPresent_ = false;
    std::string lastError_;
};

}  // namespace nvxwin
