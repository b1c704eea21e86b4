#pragma once
// The INI-style Vault texts ("NETWORK.INI", "BIOS.INI") as the models read and rewrite them:
// line by line, keys from every section in one table, and only key lines ever rewritten.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nvxwin/vault/Dictionary.h"

namespace nvxwin {

// The lines of `text` followed by CR LF. A line ends at CR LF or at a lone CR, and the line end
// is not part of the line; a lone LF stays inside its line. Text ending in a line end therefore
// gives an empty last line, which is what keeps a rewrite from adding or dropping a line end.
std::vector<std::string> SplitLines(std::string_view text);

// The key and the value of a line holding "=": the text before the first "=" and the text after
// it, without spaces at either end. nullopt for a line without "=".
std::optional<std::pair<std::string, std::string>> KeyLine(std::string_view line);

// Adds the key and value of every line holding "=" to `table`, in file order; a key already
// there (ignoring case) keeps its first value. Sections play no part.
void LoadKeyLines(std::string_view text, Dictionary& table);

// `text` with every line of a key that `table` holds rewritten as the key (as the line spells it,
// trimmed), "=", the table's value and CR LF, and the table's new keys (NewKey set, in table
// order) written right below each line that reads "[GENERAL]" ignoring case and blanks around
// it. Without such a line, new keys go into a "[GENERAL]" section added at the end. Lines end in
// CR LF. Other lines come back byte for byte, except that lone CRs become CR LF and a "[GENERAL]"
// head that ends the text gets its line end.
std::string RewriteKeyLines(std::string_view text, const Dictionary& table);

}  // namespace nvxwin
