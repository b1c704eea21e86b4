#include "VaultPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

#include "nvx/partition/VaultDiscovery.h"
#include "nvx/platform/Settings.h"
#include "nvx/qmvault/QMVault.h"

namespace nvx::qmvault {
namespace {

constexpr std::string_view kTempPrefix = ".~qmv";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempDigits = 8;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Characters a FAT name cannot hold; ":" also keeps drive letters and streams out.
bool ForbiddenInName(unsigned char c, bool wildcards) {
    if (c < 0x20)
        return true;
    if (wildcards && (c == '*' || c == '?'))
        return false;
    return std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// The longest name a FAT long-name entry holds.
constexpr size_t kMaxComponent = 255;

// DOS and Windows reserve these names for devices, with any extension ("CON.TXT" is the console
// too).
bool DeviceName(std::string_view part) {
    static constexpr std::array<std::string_view, 27> kDevices = {
        "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "CONIN$", "CONOUT$", "COM0", "COM1",
        "COM2", "COM3", "COM4", "COM5", "COM6",   "COM7",   "COM8",    "COM9", "LPT0",
        "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",   "LPT6",   "LPT7",    "LPT8", "LPT9"};
    const std::string_view base = part.substr(0, part.find('.'));
    return std::any_of(kDevices.begin(), kDevices.end(),
                       [&](std::string_view device) { return SameIgnoringCase(base, device); });
}

bool AcceptableComponent(std::string_view part, bool wildcards) {
    if (part.empty() || part == "." || part == ".." || IsTempName(part))
        return false;
    // FAT drops a trailing dot or blank, so "A.TXT." would be another name for "A.TXT" there.
    if (part.size() > kMaxComponent || part.back() == '.' || part.back() == ' ' || DeviceName(part))
        return false;
    return std::none_of(part.begin(), part.end(),
                        [&](char c) { return ForbiddenInName(static_cast<unsigned char>(c), wildcards); });
}

// The words of a setting that lists several things, separated by blanks.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while ((start = text.find_first_not_of(" \t", start)) != std::string::npos) {
        const size_t end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

// The folder the settings name: a folder as given, or under "auto" the utility partition found
// on the disks (once for the process: this runs on every Vault file open).
std::string ConfiguredRoot() {
    const auto settings = nvx::platform::LoadSettings();
    if (settings.vault != "auto")
        return settings.vault;
    nvx::partition::DiscoveryOptions options;
    options.label = settings.vaultLabel;
    options.disks = Words(settings.vaultDevices);
    return nvx::partition::AutoVaultFolder(options).value_or("");
}

}  // namespace

std::optional<std::string> VaultFolder() {
    const std::string root = ConfiguredRoot();
    struct stat info {};
    errno = 0;
    if (root.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (::stat(root.c_str(), &info) != 0)
        return std::nullopt;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return std::nullopt;
    }
    // Files other users plant there would be read, and rewritten, with root's rights.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        errno = EPERM;
        return std::nullopt;
    }
    return root;
}

std::string VaultFolderProblem() {
    if (nvx::platform::LoadSettings().vault != "auto" || !ConfiguredRoot().empty())
        return {};
    return "No utility partition: " + nvx::partition::AutoVaultProblem();
}

int32_t VaultProblem() {
    const auto root = VaultFolder();
    if (!root)
        return errno != 0 ? errno : ENOENT;
    return ::access(root->c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : errno;
}

std::optional<std::string> VaultRoot() {
    auto root = VaultFolder();
    if (!root || ::access(root->c_str(), R_OK | W_OK | X_OK) != 0)
        return std::nullopt;
    return root;
}

std::optional<std::vector<std::string>> SplitName(std::string_view name, bool wildcardLeaf) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = name.find_first_of("\\/", start);
        parts.emplace_back(name.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!AcceptableComponent(parts[i], wildcardLeaf && i + 1 == parts.size())) {
            errno = EINVAL;
            return std::nullopt;
        }
    }
    return parts;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

namespace {

std::vector<std::string> ReadFolder(int folder, bool temps) {
    std::vector<std::string> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);  // the copy shares its position with folder
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || IsTempName(name) != temps)
            continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> ListEntries(int folder) {
    return ReadFolder(folder, false);
}
std::vector<std::string> ListTempFiles(int folder) {
    return ReadFolder(folder, true);
}

std::optional<std::string> FindEntry(int folder, std::string_view name) {
    std::optional<std::string> found;
    for (auto& entry : ListEntries(folder)) {
        if (entry == name)
            return entry;
        if (!found && SameIgnoringCase(entry, name))
            found = std::move(entry);
    }
    return found;
}

std::string MakeTempName() {
    std::random_device random;
    char digits[kTempDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    return std::string(kTempPrefix) + digits + std::string(kTempSuffix);
}

bool IsTempName(std::string_view entry) {
    return entry.size() == kTempPrefix.size() + kTempDigits + kTempSuffix.size() &&
           entry.starts_with(kTempPrefix) && entry.ends_with(kTempSuffix);
}

std::optional<Location> Locate(std::string_view name, bool wildcardLeaf) {
    const auto parts = SplitName(name, wildcardLeaf);
    if (!parts)
        return std::nullopt;
    // A read-only Vault can still be read; writes then fail with the system's reason.
    const auto root = VaultFolder();
    if (!root)
        return std::nullopt;
    Fd folder(::open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return std::nullopt;
    for (size_t i = 0; i + 1 < parts->size(); ++i) {
        const auto entry = FindEntry(folder.get(), (*parts)[i]);
        if (!entry) {
            errno = ENOENT;
            return std::nullopt;
        }
        // O_NOFOLLOW: a link, even one that points back inside, is never a way through.
        Fd next(::openat(folder.get(), entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return std::nullopt;
        folder = std::move(next);
    }
    Location location{std::move(folder), parts->back(), false};
    if (!wildcardLeaf) {
        if (auto entry = FindEntry(location.folder.get(), location.leaf)) {
            location.leaf = std::move(*entry);
            location.exists = true;
        }
    }
    return location;
}

}  // namespace nvx::qmvault
