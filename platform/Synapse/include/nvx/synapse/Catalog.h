#pragma once
// The update catalog: what the update server offers, for which machines, with each file's size and
// SHA-256. The catalog is JSON (README.md shows an example); it is trusted only after its
// Ed25519 signature has been checked (CatalogFetch.h), and parsed here without trusting anything.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "nvx/synapse/MachineIdentity.h"

namespace nvx::synapse {

inline constexpr int kBiosPackage = 0;
inline constexpr int kDiagnosticsPackage = 1;

// A file on the update server: a URL reference relative to the catalog's own address.
struct CatalogFile {
    std::string file;
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
};

// Every field present must equal the machine's (without regard to case); {} matches any machine.
struct MachineMatch {
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> platformId;

    bool Matches(const MachineIdentity& machine) const;
};

struct Package : CatalogFile {
    std::int32_t type = 0;
    std::string version;
    std::string name;  // BIOS image: its file name in the Vault's "flashbio" folder
    std::vector<MachineMatch> machines;
};

struct EngineRelease : CatalogFile {
    std::string version;
};

struct Catalog {
    // Freshness: the desk's build counter (each published catalog carries a higher one) and the
    // time after which the catalog must not be used (seconds since 1970, UTC). Together they keep
    // an old signed catalog from being served again.
    std::uint64_t serial = 0;
    std::int64_t expires = 0;
    std::optional<EngineRelease> engine;
    std::vector<Package> packages;
};

class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Catalogs larger than this are refused before they are parsed.
inline constexpr std::size_t kMaxCatalogBytes = 4 * 1024 * 1024;

// Throws CatalogError with a text that says what is wrong.
Catalog ParseCatalog(std::string_view json);

// The newest package of `type` that lists this machine; nullptr when none does.
const Package* NewestPackageFor(const Catalog& catalog, std::int32_t type, const MachineIdentity& machine);

// A single file name that is safe in a Vault folder: no separators, drive, wildcards, control
// bytes, "." or "..".
bool IsPlainVaultFileName(std::string_view name);

}  // namespace nvx::synapse
