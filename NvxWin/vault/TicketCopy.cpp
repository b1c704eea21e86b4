/*
 * Writes a support ticket, from the model or given as text, to a file with a CR LF appended,
 * replacing the file; on failure `error` gets the system message and the path.
 */
#include "nvxwin/vault/TicketCopy.h"

#include <cstring>

#include "nvx/files/ReplaceFile.h"
#include "nvxwin/vault/VaultSupportTicket.h"

namespace nvxwin {

bool SaveTicketCopy(const VaultSupportTicket& ticket, const std::filesystem::path& path, std::string& error) {
    return SaveTicketCopy(ticket.SupportTicket(), path, error);
}

bool SaveTicketCopy(const std::string& ticket, const std::filesystem::path& path, std::string& error) {
    if (const int failure = nvx::files::ReplaceFile(path.string(), ticket + "\r\n"); failure != 0) {
        error = std::string(std::strerror(failure)) + ": " + path.string();
        return false;
    }
    return true;
}

}  // namespace nvxwin
