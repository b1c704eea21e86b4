#pragma once
// Whole Vault files read and written for the models, with the reason of a failure in words the
// user can act on: which file, and whether the Vault is full, read-only or missing.
#include <cstdint>
#include <optional>
#include <string>

namespace nvxwin::vaulttext {

struct Read {
    std::optional<std::string> text;  // the whole file, when it could be read
    bool opened = false;              // false: the file (or the Vault) is not there
    std::string error;                // why there is no text
};

// The Vault's text files (the ticket, the settings) hold a few kilobytes. One far larger is
// damaged or planted: it is refused before it is read, not read whole into memory and then
// shown, edited or mailed.
inline constexpr std::uint32_t kMaxTextBytes = 4 * 1024 * 1024;

// Opens, reads and closes a Vault file. A file that opened but could not be read whole gives no
// text: a part of a file must never pass for the file. A file over kMaxTextBytes is not read.
Read ReadWhole(const std::string& name);

// Replaces a Vault file with `text`. False, with `error` saying why, when it could not be written;
// the file is then as it was.
[[nodiscard]] bool WriteWhole(const std::string& name, const std::string& text, std::string& error);

// "Cannot <action> <name>", with the system's reason in plain words when one is known.
std::string CannotText(const std::string& action, const std::string& name, std::int32_t systemError);

// Why the Vault is not there, from the system's reason (0: none known).
std::string NotPresentText(std::int32_t systemError);

}  // namespace nvxwin::vaulttext
