/*
 * Keeps, for each key id, the highest serial number admitted so far, as decimal text in its own
 * file inside a folder that must be private to the current user. Admit is the entry point: it
 * makes and checks the folder, takes an exclusive flock on a lock file in it, removes temporaries
 * left by writers that died, and then reads, compares and possibly writes the stored serial while
 * the lock is held. Read and Highest report 0 when no file exists for a key. Ownership and mode
 * checks apply to both the folder and each serial file.
 */
#include "nvx/synapse/SerialStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "nvx/files/ReplaceFile.h"
#include "nvx/files/UniqueFd.h"

namespace nvx::synapse {
namespace {

// The lock file lives inside the state folder. Admit holds a flock on it from the read to the
// write, so two processes admitting the same key cannot both read the old value and then both
// write.
constexpr const char* kLockName = ".lock";

// Gives "what path: reason", where the reason is the strerror text. Callers pass errno as a value,
// so later calls cannot change it before the text is built.
std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// Only this user may change what the folder or a file in it holds.
void CheckPrivate(const struct stat& info, const std::string& path) {
    // Compares against the effective user id, so a folder or file made by another account is
    // refused even if its mode is strict.
    if (info.st_uid != ::geteuid())
        throw SerialStoreError("The update state " + path + " belongs to another user (uid " +
                               std::to_string(info.st_uid) + "): only its owner may check for updates");
    // The mask 022 picks out the group-write and other-write bits. For example, 0700 gives 0 and
    // passes, while 0775 gives 020 and is refused.
    if ((info.st_mode & 022) != 0)
        throw SerialStoreError("The update state " + path +
                               " may be changed by another user: it must be mode 0700 (a folder) or 0600");
}

}  // namespace

// The key id is joined as given. For example, folder "/var/st" and key "A1" give
// "/var/st/A1.serial".
std::string SerialStore::SerialFile(const std::string& keyId) const {
    return folder_ + "/" + keyId + ".serial";
}

void SerialStore::PrepareFolder() const {
    if (folder_.empty())
        throw SerialStoreError("No folder for the update state is set (update_state)");
    // Errors are ignored here because a missing parent also makes the mkdir below fail, and that
    // reports the real errno.
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(folder_).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
    // EEXIST is accepted because an existing path is still checked below. A new folder gets 0700,
    // subject to the umask.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        throw SerialStoreError(Reason("Cannot make the update state folder", folder_, errno));
    struct stat info {};
    // lstat does not follow links, so a symlink in place of the folder fails the S_ISDIR check.
    if (::lstat(folder_.c_str(), &info) != 0)
        throw SerialStoreError(Reason("Cannot read the update state folder", folder_, errno));
    if (!S_ISDIR(info.st_mode))
        throw SerialStoreError("The update state " + folder_ + " is not a folder");
    CheckPrivate(info, folder_);
}

// A missing file returns 0, so the first admission of a key compares against 0.
std::uint64_t SerialStore::Read(const std::string& keyId) const {
    const std::string path = SerialFile(keyId);
    // O_NOFOLLOW makes the open fail if the serial file is a symlink.
    const nvx::files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return 0;
        throw SerialStoreError(Reason("Cannot read the update state", path, errno));
    }
    struct stat info {};
    // fstat runs on the descriptor already opened, so the checks apply to the very file that is
    // read.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw SerialStoreError("The update state " + path + " is not a regular file");
    CheckPrivate(info, path);
    // A single read of at most 32 bytes. The largest uint64 has 20 digits, so a valid file with
    // its newline fits. Longer content is cut off, and from_chars then fails or overflows, which
    // throws.
    char text[32];
    const ssize_t n = ::read(fd.get(), text, sizeof text);
    // A negative n from a read error becomes an empty view, which is refused below.
    std::string_view digits(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    // Drops exactly one trailing newline, the one Write adds.
    if (!digits.empty() && digits.back() == '\n')
        digits.remove_suffix(1);
    std::uint64_t serial = 0;
    // The whole remainder must be digits. "42\n" gives 42, while "42 \n", "+5" and "-1" stop short
    // of the end or fail and are refused.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), serial);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw SerialStoreError("The update state " + path + " does not hold a serial number");
    return serial;
}

void SerialStore::Write(const std::string& keyId, std::uint64_t serial) const {
    const std::string path = SerialFile(keyId);
    // The text is the decimal value plus a newline (17 is stored as "17\n") with mode 0600, which
    // CheckPrivate accepts. A nonzero result is used as an errno value in the message.
    if (const int error = nvx::files::ReplaceFile(path, std::to_string(serial) + "\n", 0600); error != 0)
        throw SerialStoreError(Reason("Cannot write the update state", path, error));
}

std::uint64_t SerialStore::Highest(const std::string& keyId) const {
    // Reads without PrepareFolder or the lock. A missing folder makes the open fail with ENOENT,
    // so the result is 0.
    return Read(keyId);
}

Admission SerialStore::Admit(const std::string& keyId, std::uint64_t serial) const {
    PrepareFolder();
    const std::string lockPath = folder_ + "/" + kLockName;
    // The lock file is created with 0600 when absent. O_NOFOLLOW refuses a symlink planted in its
    // place.
    const nvx::files::UniqueFd lock(
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        throw SerialStoreError(Reason("Cannot lock the update state", lockPath, errno));
    // flock is retried when a signal interrupts it. The lock lasts as long as this descriptor
    // stays open.
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            throw SerialStoreError(Reason("Cannot lock the update state", lockPath, errno));

    // Temporary files of a writer that died before its rename are left-overs: never read, removed.
    if (DIR* dir = ::opendir(folder_.c_str())) {
        // Whether an entry is an abandoned temporary is decided by its name alone. A failed unlink
        // is ignored.
        while (const dirent* entry = ::readdir(dir))
            if (nvx::files::IsAbandonedTemporary(entry->d_name))
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::closedir(dir);
    }

    Admission admission;
    // An equal serial is admitted but not rewritten. With 7 stored, 7 is admitted with no write, 8
    // is admitted and stored, and 6 is refused with highest 7.
    admission.highest = Read(keyId);
    admission.admitted = serial >= admission.highest;
    if (serial > admission.highest)
        Write(keyId, serial);
    return admission;
}

}  // namespace nvx::synapse
