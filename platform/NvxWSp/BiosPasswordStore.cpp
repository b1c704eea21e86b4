/*
 * Finds and stores the BIOS administrator password's hash. ReadStoredBiosPassword prefers the file
 * named by bios_password_file, which ReadHashFile opens without following links and accepts only
 * as a regular file owned by root or the caller with no group or other permission bits. Only when
 * that file does not exist does it fall back to the bios_password_hash setting.
 * StoreBiosPasswordHash writes or removes that same file, and both functions load the settings
 * afresh on each call.
 */
#include "nvx/wsp/BiosPasswordStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "nvx/files/ReplaceFile.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/platform/Settings.h"

namespace nvx::wsp {
namespace {

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string ModeText(mode_t mode) {
    char text[8];
    // Masking with 07777 keeps the setuid, setgid, sticky and permission bits, which is at most
    // four octal digits, so "0644" and its terminator fit the 8-byte buffer.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The hash file, when there is one: its text, or why it cannot be trusted.
StoredBiosPassword ReadHashFile(const std::string& path, bool& present) {
    present = false;
    const nvx::files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // Only a missing file leaves present false, so that the caller falls back to the setting. Any
    // other open failure, including a symbolic link that O_NOFOLLOW refuses, counts as a file that
    // is there but unusable.
    if (!fd && errno == ENOENT)
        return {};
    present = true;
    if (!fd)
        return {true, {}, "the BIOS password file " + path + " cannot be read: " + std::strerror(errno)};
    StoredBiosPassword stored{true, {}, {}};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        stored.problem = "the BIOS password file " + path + " is not a regular file";
    } else if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
        stored.problem = "the BIOS password file " + path + " belongs to another user";
    } else if ((info.st_mode & 077) != 0) {
        stored.problem = "the BIOS password file " + path + " may be read by other users (mode " +
                         ModeText(info.st_mode) +
                         "): make it 0600, or set the password again with nvx-bios-password --set";
    } else {
        char buffer[512];
        // A single read of at most 512 bytes is taken. A HashBiosPassword text is 118 characters
        // (14 + 6 + 1 + 32 + 1 + 64) plus a newline, so it fits. A result of zero or less gives an
        // empty hash, and so no password.
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        stored.hash = Trimmed(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
        stored.set = !stored.hash.empty();  // an empty file: no password
    }
    return stored;
}

}  // namespace

StoredBiosPassword ReadStoredBiosPassword() {
    const auto settings = platform::LoadSettings();
    bool present = false;
    if (!settings.biosPasswordFile.empty()) {
        // A file that exists decides on its own, even when it is unusable; the setting is
        // consulted only when there is no file.
        StoredBiosPassword stored = ReadHashFile(settings.biosPasswordFile, present);
        if (present)
            return stored;
    }
    if (settings.biosPasswordHash.empty())
        return {};
    // The static flag limits the warning to once per process.
    static bool warned = false;
    if (!warned) {
        warned = true;
        std::fprintf(stderr,
                     "warning: the BIOS administrator password's hash is read from the bios_password_hash "
                     "setting, which every user can read; move it into %s with nvx-bios-password --set\n",
                     settings.biosPasswordFile.c_str());
    }
    return {true, settings.biosPasswordHash, {}};
}

std::string StoreBiosPasswordHash(const std::string& hash) {
    const std::string path = platform::LoadSettings().biosPasswordFile;
    if (path.empty())
        return "no BIOS password file is set (bios_password_file)";
    if (hash.empty()) {
        // Removing a file that is already absent counts as success, so clearing twice is not an
        // error.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return "cannot remove " + path + ": " + std::strerror(errno);
        return {};
    }
    std::error_code ignored;
    const auto folder = std::filesystem::path(path).parent_path();
    // Any failure to create the parent folders is ignored here and left to the write that follows.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    if (const int error = nvx::files::ReplaceFile(path, hash + "\n", 0600); error != 0)
        return "cannot write " + path + ": " + std::strerror(error);
    return {};
}

}  // namespace nvx::wsp
