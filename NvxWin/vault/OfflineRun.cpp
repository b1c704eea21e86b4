#include "OfflineRun.h"

#include <optional>

#include "TextPositions.h"
#include "nvxwin/vault/INVXWvault.h"

namespace nvxwin::offline {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::optional<std::string> Load(const char* name) {
    INVXWvault vault;
    const auto file = vault.FileOpen(name, INVXWVaultFile::kModeRead);
    if (!file)
        return std::nullopt;
    file->FileLoad();
    const bool read = !file->ReadFailed();
    file->FileClose();
    if (!read)
        return std::nullopt;
    return file->Buffer();
}

// Writes the text back unless it is blank; false when that write fails.
bool StoreUnlessBlank(const char* name, const std::string& text) {
    if (text::TrimSpaces(text).empty())
        return true;
    INVXWvault vault;
    const auto file = vault.FileOpen(name, INVXWVaultFile::kModeWrite);
    if (!file)
        return false;
    file->Buffer(text);
    file->FileSave();
    return file->FileClose();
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
        return fail("The utility partition is not present");

    auto config = Load("config.sys");
    if (!config)
        return fail("Cannot read config.sys");
    if (const auto menu = text::Find(*config, "[MENU]", 1).value_or(0); menu != 0) {
        std::string t = SetKeyLine(*config, "[MENU]", menu, "menudefault=", "menudefault=Unattended, 0");
        // Without an "[Unattended]" block there is nothing to start: the menu stays as it was.
        if (const auto unattended = text::Find(t, "[Unattended]", 1).value_or(0); unattended != 0) {
            t = SetKeyLine(t, "[Unattended]", unattended, "include=", includeLine);
            if (!StoreUnlessBlank("config.sys", t))
                return fail("Cannot write config.sys");
        }
    }

    if (!editVaultConf)
        return true;
    auto settings = Load("vaultconf.ini");
    if (!settings)
        return fail("Cannot read vaultconf.ini");
    if (const auto section = text::Find(*settings, "[VaultConf]", 1).value_or(0); section != 0) {
        const std::string b = SetKeyLine(*settings, "[VaultConf]", section, "AskUser=", "AskUser=N");
        if (!StoreUnlessBlank("vaultconf.ini", b))
            return fail("Cannot write vaultconf.ini");
    }
    return true;
}

}  // namespace nvxwin::offline
