#pragma once
// The diagnostics-package format: a tar archive (optionally gzip-compressed) whose regular files
// are the Vault files to install, at the same relative paths ("DIAG/QMDIAG.EXE" becomes the
// Vault file "DIAG\QMDIAG.EXE"), plus an optional manifest "nvx-package.json" at the top:
//
//   { "remove": ["DIAG\\OLDDIAG.EXE", "README.OLD"] }
//
// naming Vault files that the new version no longer has. Every entry is checked: only regular
// files and folders; no links, devices or absolute names; no "." or ".." components, no
// backslashes, drive letters, wildcards or control bytes in a name; no name twice.
#include <archive.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nvx::synapse {

inline constexpr const char* kPackageManifest = "nvx-package.json";

class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PackageFile {
    std::string vaultName;  // with backslashes between folders
    std::uint64_t size = 0;
};

struct PackageContents {
    std::vector<PackageFile> files;    // in archive order
    std::vector<std::string> folders;  // Vault folders the files go into, each once
    std::vector<std::string> remove;   // from the manifest
    std::uint64_t totalBytes = 0;
};

// A Vault name ("A\B.EXE") for a relative path inside the package, or nullopt when the path is
// refused. `separator` is '/' for archive paths and '\\' for names in the manifest.
std::optional<std::string> PackagePathToVaultName(const std::string& path, char separator);

// Reads the whole archive once and checks every entry; throws PackageError saying what is wrong.
PackageContents InspectPackage(const std::string& archivePath);

// Walks the files of an archive that InspectPackage accepted, in the same order.
class PackageReader {
public:
    explicit PackageReader(const std::string& archivePath);  // throws PackageError
    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    // The next file to install (the manifest and folders are skipped); nullopt at the end.
    std::optional<PackageFile> Next();
    // Reads from the current file: bytes read, 0 at its end; throws PackageError on a damaged archive.
    std::size_t Read(void* buffer, std::size_t size);

private:
    archive* archive_ = nullptr;
};

}  // namespace nvx::synapse
