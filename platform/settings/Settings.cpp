/*
 * Builds the platform settings in three layers for each entry of the SettingKeys table: the
 * built-in fallback, then the value from the key=value settings file, then the key's own
 * environment variable. A leading "~/" is expanded afterwards. The table's member pointers let one
 * loop fill every Settings field. PinSettingsFile runs first, so that later loads in any folder
 * read the same file.
 */
#include "nvx/platform/Settings.h"

#include "nvx/platform/InvokingUser.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace nvx::platform {
namespace {

// Strips spaces, tabs, CR and LF at both ends, so "  key = v \r" gives "key = v". Text made only
// of those characters gives the empty string.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "~" is the home of the user the program runs for: under pkexec or sudo the invoking user's,
// not root's.
std::string ExpandHome(const std::string& value) {
    // Only a leading "~/" is expanded. "~" alone and "~user/x" stay as written. With a home of
    // /home/u, "~/.config/a" becomes "/home/u/.config/a".
    if (value.rfind("~/", 0) != 0)
        return value;
    if (const auto user = FindInvokingUser(); user && !user->home.empty())
        return user->home + value.substr(1);
    // With no invoking user, or one without a local home, $HOME is used instead. If HOME is unset,
    // the result starts at "/", as in "/.config/a".
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + value.substr(1);
}

// The file's bytes; empty when it cannot be read. Plain reads rather than a stream: a stream
// sets up the C++ locales, which is most of what a small tool like pcident does at start.
std::string ReadSmallFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    // Reads until read returns 0 at the end of the file. An interrupted read is retried, and any
    // other error ends the loop but keeps the bytes already read.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// "key = value" lines; section headers, comments (# or ;) and lines without "=" are ignored.
std::map<std::string, std::string> ReadKeyValues(const std::string& path) {
    std::map<std::string, std::string> values;
    const std::string text = ReadSmallFile(path);
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline has no '\n' to find, and min turns npos into the text's
        // end, so that line is still parsed.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        // Markers count only at the start of the trimmed line, so a '#' later in a line stays part
        // of its value.
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Splits at the first '=' only, so "cmd = a=b" gives the value "a=b". A repeated key keeps
        // its last value.
        values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return values;
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
    // Built once on the first call and then shared. LoadSettings fills the members in this order.
    static const std::vector<SettingKey> keys = {
        {"vault", "NVX_VAULT", "auto", &Settings::vault},
        {"vault_label", "NVX_VAULT_LABEL", "QMVAULT", &Settings::vaultLabel},
        {"vault_devices", "NVX_VAULT_DEVICES", "", &Settings::vaultDevices},
        {"registry", "NVX_REGISTRY", "/var/lib/nvxwin/registry", &Settings::registry},
        {"user_registry", "NVX_USER_REGISTRY", "~/.config/nvxwin/registry", &Settings::userRegistry},
        {"smbios", "NVX_SMBIOS", "", &Settings::smbios},
        {"restart_command", "NVX_RESTART_COMMAND", "systemctl reboot", &Settings::restartCommand},
        {"update_key", "NVX_UPDATE_KEY", "/etc/nvxwin/update-key.pem", &Settings::updateKey},
        {"peers_dir", "NVX_PEERS_DIR", "/etc/ppp/peers", &Settings::peersDir},
        {"update_state", "NVX_UPDATE_STATE", "/var/lib/nvxwin/update-state", &Settings::updateState},
        {"engine_folder", "NVX_ENGINE_FOLDER", "", &Settings::engineFolder},
        {"bios_password_file", "NVX_BIOS_PASSWORD_FILE", "/etc/nvxwin/bios-password",
         &Settings::biosPasswordFile},
        {"bios_password_hash", "NVX_BIOS_PASSWORD_HASH", "", &Settings::biosPasswordHash},
    };
    return keys;
}

std::string SettingsFilePath() {
    const char* path = std::getenv("NVX_PLATFORM_INI");
    // An empty NVX_PLATFORM_INI counts as unset.
    return path && *path ? path : "/etc/nvxwin/platform.ini";
}

Settings LoadSettings() {
    const auto fromFile = ReadKeyValues(SettingsFilePath());
    Settings settings;
    for (const auto& key : SettingKeys()) {
        // Precedence, lowest first, is fallback, then file, then environment. A variable set to
        // the empty string still overrides and gives an empty value.
        std::string value = key.fallback;
        if (auto it = fromFile.find(key.name); it != fromFile.end())
            value = it->second;
        if (const char* env = std::getenv(key.environment))
            value = env;
        settings.*key.member = ExpandHome(value);
    }
    return settings;
}

std::string PinSettingsFile() {
    const char* named = std::getenv("NVX_PLATFORM_INI");
    const bool isNamed = named && *named;
    std::string path = SettingsFilePath();
    // Only a named, relative path is rewritten. isNamed also guarantees the path is not empty
    // before front() is read.
    if (isNamed && path.front() != '/') {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(path, error);
        if (error)
            return "The settings file " + path + " (NVX_PLATFORM_INI) cannot be found: " + error.message();
        // The normalised path is exported so that later SettingsFilePath calls and child programs
        // see it. For example, "conf/../conf/platform.ini" from /d/start becomes
        // "/d/start/conf/platform.ini".
        path = absolute.lexically_normal().string();
        ::setenv("NVX_PLATFORM_INI", path.c_str(), 1);
    }
    std::error_code error;
    // When exists itself fails, that is not taken as absence, and the code goes on to try opening
    // the file.
    if (!std::filesystem::exists(path, error) && !error)
        return {};  // no settings file: the built-in defaults, as documented
    std::ifstream in(path);
    // is_directory is asked only when the stream opened. When the open failed, error may still
    // hold what exists reported, and that message is preferred over errno.
    if (!in || std::filesystem::is_directory(path, error)) {
        const std::string why = error ? error.message() : in ? "it is a folder" : std::strerror(errno);
        return "The settings file " + path + (isNamed ? " (NVX_PLATFORM_INI)" : "") +
               " cannot be read: " + why;
    }
    return {};
}

}  // namespace nvx::platform
