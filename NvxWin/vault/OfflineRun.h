#pragma once
// Scheduling an off-line run in the Vault: the boot menu of "config.sys" starts the
// "[Unattended]" block at once and that block includes the job's block; "AskUser=N" under
// "[VaultConf]" of "vaultconf.ini" lets the job run without asking.
#include <cstdint>
#include <string>
#include <string_view>

namespace nvxwin::offline {

// `text` with the line of `key` (a prefix such as "menudefault=") replaced by `line`. The key is
// looked for from the head at 1-based position `head` to the end of the text, past the end of
// the head's section. Without one, `line` is inserted right after the head, with a line end on
// either side. A key line that has no line end after it is left alone.
std::string SetKeyLine(std::string text, std::string_view head, std::int64_t headAt, std::string_view key,
                       std::string_view line);

// Edits "config.sys" (and "vaultconf.ini" when `editVaultConf`) for the job whose block the
// "include=" line `includeLine` names. Both files are read first, and nothing is written unless
// both could be read; when the second write fails, the first file is put back as it was. True
// when the Vault was there and every file could be read and, where it changed, written. A file
// without the needed sections is read and left as it was, which still counts as success.
// On failure `error` (when given) says why: which file, and the system's reason.
[[nodiscard]] bool Schedule(std::string_view includeLine, bool editVaultConf, std::string* error = nullptr);

}  // namespace nvxwin::offline
