#include "nvxwin/vault/TicketCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "nvxwin/vault/VaultSupportTicket.h"

namespace nvxwin {
namespace {

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool SaveTicketCopy(const VaultSupportTicket& ticket, const std::filesystem::path& path, std::string& error) {
    return SaveTicketCopy(ticket.SupportTicket(), path, error);
}

bool SaveTicketCopy(const std::string& ticket, const std::filesystem::path& path, std::string& error) {
    // A new file of a name nobody could have planted a link under: created here, exclusively.
    std::string name = path.string() + ".XXXXXX";
    std::vector<char> temporary(name.begin(), name.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::string(std::strerror(errno)) + ": " + path.string();
        return false;
    }
    // The mode an ordinary new file gets (mkostemp makes it 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const bool written = WriteAll(fd, ticket + "\r\n");
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        error = std::string(std::strerror(written ? errno : (writeError ? writeError : EIO))) + ": " +
                path.string();
        ::unlink(temporary.data());
        return false;
    }
    if (std::rename(temporary.data(), path.c_str()) != 0) {
        error = std::string(std::strerror(errno)) + ": " + path.string();
        ::unlink(temporary.data());
        return false;
    }
    return true;
}

}  // namespace nvxwin
