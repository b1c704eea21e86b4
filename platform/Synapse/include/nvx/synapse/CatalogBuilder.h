#pragma once
// Making what an update server offers: a signed catalog from a manifest, and package archives.
// Used by the nvx-catalog tool, the tests and the demo.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nvx::synapse {

struct CatalogBuildOptions {
    // The serial to give the catalog, taken as told; without it the manifest's "serial" (which
    // must be higher than the published catalog's) or the published catalog's serial plus one.
    std::optional<std::uint64_t> serial;
    // How long the catalog stays usable, unless the manifest names its "expires" time.
    int validDays = 30;
};

// Reads "<folder>/manifest.json" (a catalog without "size" and "sha256"), fills in each listed
// file's size and SHA-256 from the files below the folder, and the catalog's serial and expiry
// time, and writes "<folder>/catalog.json" and its raw Ed25519 signature
// "<folder>/catalog.json.sig". Throws std::runtime_error; refuses a serial that is not higher
// than the catalog already in the folder unless `options.serial` names it.
void BuildSignedCatalog(const std::string& folder, const std::string& privateKeyPem,
                        const CatalogBuildOptions& options = {});

// Writes the raw signature of a file to "<file>.sig".
void SignFile(const std::string& file, const std::string& privateKeyPem);

// A package archive (PackageArchive.h) of every regular file below `folder`, in name order.
// Links are refused, also one swapped in for a folder or file after the listing. `listed` runs
// once the folder is listed and before any file is read (tests change the folder there).
void PackFolder(const std::string& folder, const std::string& archivePath,
                const std::function<void()>& listed = {});

}  // namespace nvx::synapse
