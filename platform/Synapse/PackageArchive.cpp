/*
 * Reads tar packages through libarchive and turns their entry paths into Vault file names.
 * InspectPackage makes a full checking pass first. It refuses links, special entries, paths
 * outside the Vault, duplicates and damaged archives, and it collects the files, their sizes, the
 * folders they need and the manifest's removal list. PackageReader then streams the archive again,
 * with Next giving each file and Read its bytes. Check classifies entries the same way in both
 * passes.
 */
#include "nvx/synapse/PackageArchive.h"

#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "nvx/synapse/Catalog.h"

namespace nvx::synapse {
namespace {

// Caps the number of files in one package; folders and the manifest are not counted.
constexpr std::size_t kMaxEntries = 20000;
constexpr std::size_t kMaxManifestBytes = 64 * 1024;

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

archive* OpenArchive(const std::string& path) {
    archive* a = archive_read_new();
    if (!a)
        throw PackageError("The package reader cannot start");
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    // Reads the file in 64 KiB blocks. The reason is copied before archive_read_free, because the
    // message belongs to the archive handle.
    if (archive_read_open_filename(a, path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        const std::string reason = archive_error_string(a) ? archive_error_string(a) : "unreadable";
        archive_read_free(a);
        throw PackageError("The package cannot be opened: " + reason);
    }
    return a;
}

std::string ArchiveError(archive* a) {
    return std::string("The package is damaged: ") +
           (archive_error_string(a) ? archive_error_string(a) : "unreadable");
}

// The entry's path without a leading "./", or the reason it is refused.
std::string EntryPath(archive_entry* entry) {
    const char* raw = archive_entry_pathname(entry);
    if (!raw)
        throw PackageError("The package holds an entry without a name");
    std::string path = raw;
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    return path;
}

enum class EntryKind { File, Folder, Manifest };

// Classifies an entry, refusing every kind that could reach outside the Vault or is not a file.
EntryKind Check(archive_entry* entry, const std::string& path, std::string& vaultName) {
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        throw PackageError("The package holds a link, which is refused: " + path);
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        throw PackageError("The package holds an entry that is not a file: " + path);
    std::string trimmed = path;
    // A folder's trailing '/' is cut, so "sub/" is checked as "sub".
    if (type == AE_IFDIR && !trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    // Only a regular file at the top with the manifest's name is the manifest. Deeper down, the
    // same name is an ordinary file.
    if (type == AE_IFREG && trimmed == kPackageManifest)
        return EntryKind::Manifest;
    if (type == AE_IFDIR && trimmed.empty())
        return EntryKind::Folder;  // the archive's own "./"
    // Archive paths use '/', and the Vault name comes back joined with '\\'.
    const auto name = PackagePathToVaultName(trimmed, '/');
    if (!name)
        throw PackageError("The package names a file outside the Vault, which is refused: " + path);
    vaultName = *name;
    return type == AE_IFDIR ? EntryKind::Folder : EntryKind::File;
}

std::vector<std::string> ReadManifest(archive* a) {
    std::string text;
    char buffer[8192];
    la_ssize_t n;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each read, so a manifest of exactly 64 KiB still passes.
        if (text.size() > kMaxManifestBytes)
            throw PackageError("The package manifest is too large");
    }
    if (n < 0)
        throw PackageError(ArchiveError(a));
    // Parses without exceptions, so bad JSON comes back discarded and is refused below.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw PackageError("The package manifest is not a JSON object");
    std::vector<std::string> remove;
    // A missing "remove" key gives an empty list. Its names use '\\' as the separator, unlike
    // archive paths.
    if (const auto it = json.find("remove"); it != json.end()) {
        if (!it->is_array())
            throw PackageError("The package manifest's \"remove\" is not a list");
        for (const auto& item : *it) {
            if (!item.is_string())
                throw PackageError("The package manifest's \"remove\" holds a non-text");
            const auto name = PackagePathToVaultName(item.get<std::string>(), '\\');
            if (!name)
                throw PackageError("The package manifest names a file outside the Vault: " +
                                   item.get<std::string>());
            remove.push_back(*name);
        }
    }
    return remove;
}

}  // namespace

std::optional<std::string> PackagePathToVaultName(const std::string& path, char separator) {
    if (path.empty() || path.size() > 1024)
        return std::nullopt;
    std::string name;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(separator, start);
        const std::string component =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A plain name: this also refuses "", ".", "..", drive letters and any other separator.
        if (!IsPlainVaultFileName(component))
            return std::nullopt;
        // For example, "Diags/Tool.exe" with '/' gives "Diags\\Tool.exe".
        name += (name.empty() ? "" : "\\") + component;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return name;
}

PackageContents InspectPackage(const std::string& archivePath) {
    archive* a = OpenArchive(archivePath);
    // Frees the archive on every throw below as well as on return.
    std::unique_ptr<archive, decltype(&archive_read_free)> guard(a, archive_read_free);
    PackageContents contents;
    std::set<std::string> seen, folders;
    bool manifestSeen = false;
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        if (seen.size() >= kMaxEntries)
            throw PackageError("The package holds too many entries");
        const std::string path = EntryPath(entry);
        std::string vaultName;
        switch (Check(entry, path, vaultName)) {
            case EntryKind::Manifest:
                if (manifestSeen)
                    throw PackageError("The package holds its manifest twice");
                manifestSeen = true;
                contents.remove = ReadManifest(a);
                continue;
            case EntryKind::Folder:
                continue;
            case EntryKind::File:
                break;
        }
        // Names are compared upper-cased, so "a.txt" followed by "A.TXT" counts as one file held
        // twice.
        if (!seen.insert(Upper(vaultName)).second)
            throw PackageError("The package holds a file twice: " + path);
        const la_int64_t size = archive_entry_size(entry);
        if (size < 0)
            throw PackageError("The package holds a file of unknown size: " + path);
        contents.files.push_back({vaultName, static_cast<std::uint64_t>(size)});
        contents.totalBytes += static_cast<std::uint64_t>(size);
        // Each file's parent folder is listed once, compared case-insensitively and kept in its
        // first spelling; "A\\B\\c.txt" gives "A\\B". Files at the top need no folder.
        if (const auto slash = vaultName.rfind('\\'); slash != std::string::npos) {
            const std::string folder = vaultName.substr(0, slash);
            if (folders.insert(Upper(folder)).second)
                contents.folders.push_back(folder);
        }
        // Reading the data checks that the archive is whole.
        if (archive_read_data_skip(a) != ARCHIVE_OK)
            throw PackageError(ArchiveError(a));
    }
    if (status != ARCHIVE_EOF)
        throw PackageError(ArchiveError(a));
    // A package holding only a manifest and folders is refused.
    if (contents.files.empty())
        throw PackageError("The package holds no files");
    return contents;
}

PackageReader::PackageReader(const std::string& archivePath) : archive_(OpenArchive(archivePath)) {}

PackageReader::~PackageReader() {
    archive_read_free(archive_);
}

std::optional<PackageFile> PackageReader::Next() {
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(archive_, &entry)) == ARCHIVE_OK) {
        const std::string path = EntryPath(entry);
        std::string vaultName;
        // Folders and the manifest are skipped, while a refused entry still throws.
        if (Check(entry, path, vaultName) != EntryKind::File)
            continue;
        // Unlike InspectPackage, Next checks neither duplicate names nor the entry cap. An unknown
        // (negative) size comes out as zero.
        return PackageFile{vaultName,
                           static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0))};
    }
    if (status != ARCHIVE_EOF)
        throw PackageError(ArchiveError(archive_));
    return std::nullopt;
}

// Reads the data of the entry Next last returned; zero means that entry is done.
std::size_t PackageReader::Read(void* buffer, std::size_t size) {
    const la_ssize_t n = archive_read_data(archive_, buffer, size);
    if (n < 0)
        throw PackageError(ArchiveError(archive_));
    return static_cast<std::size_t>(n);
}

}  // namespace nvx::synapse
