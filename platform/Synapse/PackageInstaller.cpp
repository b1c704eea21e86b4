#include "nvx/synapse/PackageInstaller.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "nvx/platform/Settings.h"
#include "nvx/qmvault/QMVault.h"
#include "nvx/qmvault/VaultTransaction.h"
#include "nvx/synapse/IniEdit.h"
#include "nvx/synapse/PackageArchive.h"
#include "nvx/synapse/Sha256.h"
#include "nvx/synapse/StagingFolder.h"
#include "nvx/synapse/StaleDownloads.h"
#include "nvx/synapse/TerminalSignals.h"
#include "nvx/synapse/VaultFiles.h"
#include "nvx/system/TempFiles.h"

namespace nvx::synapse {
namespace {

struct Failure {
    int exitCode;
    std::string detail;
};

constexpr const char* kConnectionOptionKeys[] = {"SMTP_SERVER", "CUSTOMER_MAIL", "QM_MAIL", "HTTP_PROXY"};

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int WriteFailureExit(int code) {
    return code == ENOSPC || code == EDQUOT ? kVaultFull : kInstallError;
}

// Only the engine's own staging folder, which this user alone can reach and which holds the
// package and its manifest as regular files and nothing else, may hand us a package; it is also
// the only folder this program ever removes. Empty text when the folder is one.
std::string StagingProblem(const std::string& folder) {
    if (std::string problem = CheckStagingFolder(folder, nvx::sys::TempPath()); !problem.empty())
        return problem;
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat info {};
            if (name == "." || name == "..")
                continue;
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(info.st_mode))
                names.push_back("?");  // anything but a regular file
            names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{kStagedManifest, kStagedArchive})
        return "the staging folder holds other files than " + std::string(kStagedArchive) + " and " +
               kStagedManifest + ": " + folder;
    return {};
}

// The staged package is used once: its two files go, then the folder; never anything else.
void RemoveStaging(const std::string& folder) {
    ::unlink((folder + "/" + kStagedArchive).c_str());
    ::unlink((folder + "/" + kStagedManifest).c_str());
    ::rmdir(folder.c_str());
}

struct Staged {
    std::string version;
    std::string sha256;
};

// Reads install.json and removes it: a staging folder without it is taken, and the sweep of a
// later start removes it when this installation is killed.
Staged ReadStaged(const std::string& folder) {
    std::ifstream in(folder + "/" + kStagedManifest, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink((folder + "/" + kStagedManifest).c_str());
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("version") ||
        !json["version"].is_string() || !json.contains("sha256") || !json["sha256"].is_string())
        throw Failure{kIntegrityError, "the staging folder has no valid install.json"};
    Staged staged{json["version"].get<std::string>(), json["sha256"].get<std::string>()};
    const bool printable =
        !staged.version.empty() && std::all_of(staged.version.begin(), staged.version.end(),
                                               [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable)
        throw Failure{kIntegrityError, "the staged version is not a version text"};
    return staged;
}

// What the files take on the Vault's file system: whole clusters (blocks) each, so that a package
// of many small files is measured as the partition will hold it. Refused before anything is
// written, also when the file system has fewer free file entries than the package has files.
void CheckRoom(const PackageContents& contents) {
    struct statvfs info {};
    const std::string vault = nvx::platform::LoadSettings().vault;
    if (::statvfs(vault.c_str(), &info) != 0 || info.f_frsize == 0)
        return;  // the writes will tell
    const std::uint64_t cluster = info.f_frsize;
    std::uint64_t clusters = 0;
    for (const auto& file : contents.files) clusters += (file.size + cluster - 1) / cluster;
    const std::uint64_t available = static_cast<std::uint64_t>(info.f_bavail);
    if (available < clusters)
        throw Failure{kVaultFull, "the package's " + std::to_string(contents.files.size()) + " files need " +
                                      std::to_string(clusters) + " clusters of " + std::to_string(cluster) +
                                      " bytes, " + std::to_string(available) + " are free"};
    if (info.f_files != 0 && info.f_favail < contents.files.size())
        throw Failure{kVaultFull, "the package has " + std::to_string(contents.files.size()) +
                                      " files, the Vault has room for " + std::to_string(info.f_favail) +
                                      " more"};
}

void WriteFiles(const std::string& archivePath) {
    PackageReader reader(archivePath);
    std::vector<char> buffer(1 << 20);
    while (const auto file = reader.Next()) {
        const uint32_t handle = waVault_fopen(file->vaultName.c_str(), "wb");
        if (handle == 0)
            throw Failure{kInstallError, "cannot write " + file->vaultName};
        int failure = 0;
        std::size_t n;
        try {
            while (failure == 0 && (n = reader.Read(buffer.data(), buffer.size())) > 0) {
                errno = 0;
                if (waVault_fwrite(buffer.data(), 1, static_cast<int32_t>(n), handle) !=
                    static_cast<int32_t>(n))
                    failure = errno ? errno : EIO;
            }
        } catch (const PackageError&) {
            AbandonVaultWrite(handle);
            waVault_fclose(handle);
            throw;
        }
        const int32_t closed = waVault_fclose(handle);
        if (failure == 0 && closed != 0)
            failure = closed > 0 ? closed : EIO;
        if (failure != 0)
            throw Failure{WriteFailureExit(failure),
                          "cannot write " + file->vaultName + ": " + std::strerror(failure)};
    }
}

void WriteVault(const std::string& name, const std::string& text) {
    if (const auto result = WriteVaultFile(name, text); !result)
        throw Failure{WriteFailureExit(result.code),
                      "cannot write " + name + ": " + std::strerror(result.code)};
}

void ResetConnectionOptions(const PackageContents& contents) {
    for (const auto& file : contents.files)
        if (EqualNoCase(file.vaultName, "NETWORK.INI"))
            return;  // installed with the package's defaults
    const auto text = ReadVaultFile("NETWORK.INI");
    if (!text)
        return;
    std::string edited = *text;
    for (const char* key : kConnectionOptionKeys) edited = SetExistingKey(edited, key, "");
    if (edited != *text)
        WriteVault("NETWORK.INI", edited);
}

// Puts the Vault back as it was before the installation; the failure names what could not be.
void PutBack(Failure& failure) {
    for (const auto& name : nvx::qmvault::RollBackVaultTransaction())
        failure.detail += "; " + name + " could not be put back";
}

InstallResult Install(const std::string& folder) {
    const Staged staged = ReadStaged(folder);
    const std::string archivePath = folder + "/" + kStagedArchive;
    const auto digest = Sha256OfFile(archivePath);
    if (!digest || *digest != staged.sha256)
        throw Failure{kIntegrityError, "the staged package does not match the signed catalog's SHA-256"};
    PackageContents contents;
    try {
        contents = InspectPackage(archivePath);
    } catch (const PackageError& error) {
        throw Failure{kIntegrityError, error.what()};
    }

    if (!waVault_is_present())
        throw Failure{kVaultNotCompatible, "the Vault is not present"};
    if (!VaultFileExists("QMDiags.ini"))
        throw Failure{kVaultNotCompatible, "the Vault has no QMDiags.ini"};
    for (const auto& name : contents.folders)
        if (!VaultFolderExists(name))
            throw Failure{kVaultNotCompatible, "the Vault has no folder " + name};
    CheckRoom(contents);

    // A stop asked for while the package was checked ends the installation here, before any change.
    if (TerminalSignalPending())
        throw Failure{kInstallError, "interrupted before anything was changed"};
    // From here on every change goes through the Vault's journal: a failure, or a kill, puts the
    // Vault back as it was.
    if (const int32_t busy = nvx::qmvault::BeginVaultTransaction(); busy != 0)
        throw Failure{kInstallError,
                      busy == EBUSY
                          ? std::string("another installation into the Vault is running")
                          : "cannot start the Vault's journal: " + std::string(std::strerror(busy))};
    try {
        try {
            WriteFiles(archivePath);
        } catch (const PackageError& error) {
            throw Failure{kIntegrityError, error.what()};
        }
        for (const auto& name : contents.remove) {
            if (!VaultFileExists(name))
                continue;
            if (waVault_delete(name.c_str()) != 0)
                throw Failure{kInstallError, "cannot delete the old file " + name};
        }
        ResetConnectionOptions(contents);
        // The version goes last: an installation that stops early still reads as the old version.
        const std::string ini = ReadVaultFile("QMDiags.ini").value_or(std::string());
        WriteVault("QMDiags.ini", SetKeyInSection(ini, "Description", "Version", staged.version));
        if (const int32_t failed = nvx::qmvault::CommitVaultTransaction(); failed != 0)
            throw Failure{kInstallError,
                          "cannot finish the Vault's journal: " + std::string(std::strerror(failed))};
    } catch (Failure& failure) {
        PutBack(failure);
        throw;
    } catch (const std::exception& error) {
        Failure failure{kInstallError, error.what()};
        PutBack(failure);
        throw failure;
    }
    return {kInstalled, "version " + staged.version + " installed"};
}

}  // namespace

InstallResult InstallPackage(const std::string& stagingFolder) {
    // Ctrl-C, a closed terminal or a plain kill wait until the Vault is whole again.
    const DeferTerminalSignals deferred;
    // An installation that was killed is rolled back before anything else, and staging folders
    // that nobody uses any more go.
    nvx::qmvault::RecoverVault();
    SweepStaleDownloads(nvx::sys::TempPath());
    if (const std::string problem = StagingProblem(stagingFolder); !problem.empty())
        return {kIntegrityError, problem};  // not ours: nothing in it is touched
    // Held while installing: the sweep of another start leaves the folder alone.
    const FolderLock lock(stagingFolder);
    if (!lock.held())
        return {kIntegrityError, "the staging folder is in use by another installation: " + stagingFolder};
    InstallResult result;
    try {
        result = Install(stagingFolder);
    } catch (const Failure& failure) {
        result = {failure.exitCode, failure.detail};
    } catch (const std::exception& error) {
        result = {kInstallError, error.what()};
    }
    RemoveStaging(stagingFolder);  // whatever the outcome
    return result;
}

int InstallerTextNumber(int exitCode) {
    switch (exitCode) {
        case kIntegrityError:
            return 1731;
        case kVaultNotCompatible:
            return 1732;
        case kInstallError:
            return 1733;
        case kVaultFull:
            return 1734;
        default:
            return 0;
    }
}

}  // namespace nvx::synapse
