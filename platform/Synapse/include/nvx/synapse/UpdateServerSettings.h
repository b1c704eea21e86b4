#pragma once
// Where the catalog lives and which proxy leads there: keys of the Vault's "NETWORK.INI", read the
// way the program reads that file (a key counts in whatever section it stands, the first wins).
#include <string>

namespace nvx::synapse {

struct UpdateServerSettings {
    std::string catalogUrl;  // "MASTER_CATALOG_URL"
    std::string proxy;       // "HTTP_PROXY": host, or host ":" port; empty for none
};

// Empty texts when the Vault, the file or a key is missing.
UpdateServerSettings ReadUpdateServerSettings();

}  // namespace nvx::synapse
