#include "nvxwin/vault/TicketCopy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "nvxwin/vault/VaultSupportTicket.h"

namespace nvxwin {

bool SaveTicketCopy(const VaultSupportTicket& ticket, const std::filesystem::path& path, std::string& error) {
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file)
            file << ticket.SupportTicket() << "\r\n";
        if (file)
            file.close();
        if (!file) {
            error = std::string(std::strerror(errno ? errno : EIO)) + ": " + path.string();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::string(std::strerror(errno)) + ": " + path.string();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace nvxwin
