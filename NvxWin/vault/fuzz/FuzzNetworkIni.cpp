// The NETWORK.INI reader and rewriter on arbitrary bytes: no read out of bounds, and a rewrite
// is stable: the rewritten text loads the same keys and rewrites to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nvxwin/vault/KeyLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nvxwin::Dictionary table;
    nvxwin::LoadKeyLines(text, table);
    if (!table.Exists("SMTP_SERVER")) {  // assigned without being in the file: a new key
        table.Add("SMTP_SERVER", "fuzz.example.org");
        table.ItemObject("SMTP_SERVER")->NewKey = true;
    }
    const std::string once = nvxwin::RewriteKeyLines(text, table);

    nvxwin::Dictionary reloaded;
    nvxwin::LoadKeyLines(once, reloaded);
    for (const auto& entry : table) {
        // Every key of the table that made it into the file carries the table's value.
        if (reloaded.Exists(entry->KeyName) && reloaded.Item(entry->KeyName) != entry->Buffer)
            std::abort();
    }
    if (nvxwin::RewriteKeyLines(once, reloaded) != once)
        std::abort();
    return 0;
}
