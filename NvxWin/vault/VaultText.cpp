/*
 * Makes Vault file reads and writes all-or-nothing, with failure text the user can act on.
 * ReadWhole checks the file's size through a directory search before opening it, then loads it
 * through INVXWvault and gives text only when the load did not stop on a failed read. WriteWhole
 * hands the whole text to a write-mode file and counts it written only when the close succeeds.
 * CannotText and NotPresentText build their messages from an errno value through Reason, which
 * puts the Vault meaning from Meaning before the system's own text.
 */
#include "VaultText.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "nvx/qmvault/QMVault.h"
#include "nvxwin/vault/INVXWvault.h"

namespace nvxwin::vaulttext {
namespace {

// What a system reason means for the Vault, where there is more to say than the system's text.
const char* Meaning(std::int32_t systemError) {
    switch (systemError) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "the utility partition is full";
        case EROFS:
            return "the utility partition is read-only";
        case EACCES:
        case EPERM:
            return "access to the utility partition is not allowed";
        case ENOENT:
            return "the file or its folder is missing";
        case EINVAL:
            return "the name cannot be used on the utility partition";
        case EWOULDBLOCK:
            return "another program is writing to the utility partition";
        default:
            return nullptr;
    }
}

std::string Reason(std::int32_t systemError) {
    // Zero or below means no reason is known; the empty result makes CannotText add no colon.
    // ENOSPC, for example, gives "the utility partition is full (" then the system text then ")".
    if (systemError <= 0)
        return {};
    const char* meaning = Meaning(systemError);
    const std::string system = std::strerror(systemError);
    return meaning ? std::string(meaning) + " (" + system + ")" : system;
}

}  // namespace

std::string CannotText(const std::string& action, const std::string& name, std::int32_t systemError) {
    std::string text = "Cannot " + action + " " + name;
    if (const auto reason = Reason(systemError); !reason.empty())
        text += ": " + reason;
    return text;
}

std::string NotPresentText(std::int32_t systemError) {
    const char* meaning = Meaning(systemError);
    // A missing partition or folder, and codes without a Vault meaning, give the plain sentence;
    // otherwise Reason's text gets a capital first letter, so EROFS gives "The utility partition
    // is read-only (...)".
    if (systemError <= 0 || systemError == ENOENT || systemError == ENOTDIR || !meaning)
        return "The utility partition is not present";
    std::string text = Reason(systemError);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

Read ReadWhole(const std::string& name) {
    Read read;
    waVault_finddata entry{};
    if (const std::uint32_t search = waVault_findfirstEx(name.c_str(), &entry); search != 0) {
        waVault_findclose(search);
        // An oversized regular file is refused unopened, and opened is set so callers report the
        // error instead of taking the file for absent.
        if (!(entry.attrib & WAVAULT_A_SUBDIR) && entry.size > kMaxTextBytes) {
            read.opened = true;
            read.error = "Cannot read " + name + ": it holds " + std::to_string(entry.size) +
                         " bytes, more than the " + std::to_string(kMaxTextBytes / (1024 * 1024)) +
                         " MiB a Vault text file may hold";
            return read;
        }
    }
    INVXWvault vault;
    const auto file = vault.FileOpen(name, INVXWVaultFile::kModeRead);
    // Opened stays false here, so VaultSupportTicket::LoadValues treats the file as absent and
    // records no error.
    if (!file) {
        read.error = CannotText("read", name, vault.SystemError());
        return read;
    }
    read.opened = true;
    file->FileLoad();
    const bool whole = !file->ReadFailed();
    file->FileClose();
    // A load cut short gives no text at all, with the file's own errno in the message.
    if (!whole) {
        read.error = CannotText("read", name, file->SystemError());
        return read;
    }
    read.text = file->Buffer();
    return read;
}

bool WriteWhole(const std::string& name, const std::string& text, std::string& error) {
    INVXWvault vault;
    const auto file = vault.FileOpen(name, INVXWVaultFile::kModeWrite);
    if (!file) {
        error = CannotText("write", name, vault.SystemError());
        return false;
    }
    file->Buffer(text);
    file->FileSave();
    // Success is judged by the close alone.
    if (!file->FileClose()) {
        error = CannotText("write", name, file->SystemError());
        return false;
    }
    return true;
}

}  // namespace nvxwin::vaulttext
