#pragma once
// Save As of the support ticket: the ticket as loaded, with a closing CR LF, into a file of the
// user's choice.
#include <filesystem>
#include <string>

namespace nvxwin {

class VaultSupportTicket;

// Writes the copy through a temporary file beside `path` that replaces it only when complete, so
// a failed write leaves an existing file as it was. False with `error` (the system's reason and
// the file) on failure.
bool SaveTicketCopy(const VaultSupportTicket& ticket, const std::filesystem::path& path, std::string& error);
// The same for the ticket's bytes as read (Latin-1). The temporary file is created exclusively
// under a name of its own, so a link planted beside `path` is never followed.
bool SaveTicketCopy(const std::string& ticket, const std::filesystem::path& path, std::string& error);

}  // namespace nvxwin
