#pragma once
// Making what an update server offers: a signed catalog from a manifest, and package archives.
// Used by the nvx-catalog tool, the tests and the demo.
#include <string>

namespace nvx::synapse {

// Reads "<folder>/manifest.json" (a catalog without "size" and "sha256"), fills in each listed
// file's size and SHA-256 from the files below the folder, and writes "<folder>/catalog.json" and
// its raw Ed25519 signature "<folder>/catalog.json.sig". Throws std::runtime_error.
void BuildSignedCatalog(const std::string& folder, const std::string& privateKeyPem);

// Writes the raw signature of a file to "<file>.sig".
void SignFile(const std::string& file, const std::string& privateKeyPem);

// A package archive (PackageArchive.h) of every regular file below `folder`, in name order.
void PackFolder(const std::string& folder, const std::string& archivePath);

}  // namespace nvx::synapse
