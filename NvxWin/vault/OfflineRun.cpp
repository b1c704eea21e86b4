#include "OfflineRun.h"

#include <optional>

#include "TextPositions.h"
#include "VaultText.h"
#include "nvxwin/vault/INVXWvault.h"

namespace nvxwin::offline {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr const char* kConfigSys = "config.sys";
constexpr const char* kVaultConf = "vaultconf.ini";

// "config.sys" with the menu starting the "[Unattended]" block at once and that block including
// the job; nothing to write when the file has no "[MENU]" or no "[Unattended]" block (without
// one there is nothing to start: the menu stays as it was), or when the result is blank.
std::optional<std::string> ScheduledConfig(const std::string& config, std::string_view includeLine) {
    const auto menu = text::Find(config, "[MENU]", 1).value_or(0);
    if (menu == 0)
        return std::nullopt;
    std::string t = SetKeyLine(config, "[MENU]", menu, "menudefault=", "menudefault=Unattended, 0");
    const auto unattended = text::Find(t, "[Unattended]", 1).value_or(0);
    if (unattended == 0)
        return std::nullopt;
    t = SetKeyLine(t, "[Unattended]", unattended, "include=", includeLine);
    if (text::TrimSpaces(t).empty())
        return std::nullopt;
    return t;
}

// "vaultconf.ini" with "AskUser=N" under "[VaultConf]"; nothing to write without that section.
std::optional<std::string> ScheduledVaultConf(const std::string& settings) {
    const auto section = text::Find(settings, "[VaultConf]", 1).value_or(0);
    if (section == 0)
        return std::nullopt;
    std::string b = SetKeyLine(settings, "[VaultConf]", section, "AskUser=", "AskUser=N");
    if (text::TrimSpaces(b).empty())
        return std::nullopt;
    return b;
}

}  // namespace

std::string SetKeyLine(std::string t, std::string_view head, std::int64_t headAt, std::string_view key,
                       std::string_view line) {
    const auto keyAt = text::Find(t, key, headAt).value_or(0);
    if (keyAt == 0) {
        const auto headEnd = static_cast<size_t>(headAt - 1) + head.size();
        t.insert(headEnd, std::string(kCrLf).append(line).append(kCrLf));
        return t;
    }
    // The key line ends at its first carriage return, the start of a CR LF or a lone CR. (Looking
    // for a CR LF first would, in a file that mixes both, swallow the lone-CR lines between.)
    const auto begin = static_cast<size_t>(keyAt - 1);
    const auto end = t.find('\r', begin);
    if (end == std::string::npos)
        return t;
    t.replace(begin, end - begin, line);
    return t;
}

bool Schedule(std::string_view includeLine, bool editVaultConf, std::string* error) {
    const auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    INVXWvault vault;
    if (!vault.IsPresent())
        return fail(vaulttext::NotPresentText(vault.SystemError()));

    // Both files are read before either is written: a boot menu switched to the job without
    // "AskUser=N" would run half a schedule at the next boot.
    const auto config = vaulttext::ReadWhole(kConfigSys);
    if (!config.text)
        return fail(config.error);
    std::optional<std::string> settings;
    if (editVaultConf) {
        auto read = vaulttext::ReadWhole(kVaultConf);
        if (!read.text)
            return fail(read.error);
        settings = std::move(read.text);
    }

    const auto newConfig = ScheduledConfig(*config.text, includeLine);
    const auto newSettings = settings ? ScheduledVaultConf(*settings) : std::nullopt;
    std::string why;
    if (newConfig && !vaulttext::WriteWhole(kConfigSys, *newConfig, why))
        return fail(why);  // each write replaces its file whole or not at all: nothing changed
    if (newSettings && !vaulttext::WriteWhole(kVaultConf, *newSettings, why)) {
        std::string undoWhy;
        if (newConfig && !vaulttext::WriteWhole(kConfigSys, *config.text, undoWhy))
            why += "; config.sys could not be put back as it was (" + undoWhy + ")";
        return fail(why);
    }
    return true;
}

}  // namespace nvxwin::offline
