#include "nvx/synapse/CatalogBuilder.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "nvx/files/FolderEntries.h"
#include "nvx/files/ReplaceFile.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/synapse/Catalog.h"
#include "nvx/synapse/Ed25519.h"
#include "nvx/synapse/Sha256.h"
#include "nvx/synapse/UtcTime.h"

namespace nvx::synapse {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The listed file `name` below the folder held by `root`, opened one component at a time: each
// folder on the way with O_NOFOLLOW|O_DIRECTORY and the file itself with O_NOFOLLOW, so a folder
// or file swapped for a link after the listing is refused, never followed. O_NONBLOCK keeps a
// FIFO swapped in from stalling the open; it is refused as not a regular file.
nvx::files::UniqueFd OpenListedFile(int root, const fs::path& name) {
    const std::vector<fs::path> parts(name.begin(), name.end());
    nvx::files::UniqueFd folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; folder && i + 1 < parts.size(); ++i) {
        nvx::files::UniqueFd next(
            ::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            const int error = errno;
            throw std::runtime_error("refusing " + name.string() + ": its folder " + parts[i].string() +
                                     (error == ELOOP || error == ENOTDIR
                                          ? " is no longer a folder (a link is never followed)"
                                          : std::string(" cannot be opened: ") + std::strerror(error)));
        }
        folder = std::move(next);
    }
    nvx::files::UniqueFd file(
        folder ? ::openat(folder.get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
               : -1);
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw std::runtime_error("cannot read " + name.string() + " as a regular file");
    return file;
}

std::string ArchiveError(archive* a) {
    const char* reason = archive_error_string(a);
    return reason ? reason : "unknown error";
}

// A listed file's bytes (see OpenListedFile).
std::string ReadListedFile(int root, const fs::path& name) {
    const nvx::files::UniqueFd fd = OpenListedFile(root, name);
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < 0)
        throw std::runtime_error("cannot read " + name.string() + ": " + std::strerror(errno));
    return bytes;
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    if (const int error = nvx::files::ReplaceFile(path.string(), bytes); error != 0)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error));
}

// The serial of the catalog already published in the folder; 0 when there is none (or it has none).
std::uint64_t PublishedSerial(const fs::path& root) {
    std::error_code error;
    if (!fs::exists(root / "catalog.json", error))
        return 0;
    const auto published = nlohmann::json::parse(ReadAll(root / "catalog.json"), nullptr, false);
    if (published.is_object() && published.contains("serial") && published["serial"].is_number_unsigned())
        return published["serial"].get<std::uint64_t>();
    return 0;
}

std::uint64_t NextSerial(const fs::path& root, const nlohmann::json& manifest,
                         const CatalogBuildOptions& options) {
    if (options.serial)
        return *options.serial;
    const std::uint64_t published = PublishedSerial(root);
    if (!manifest.contains("serial"))
        return published + 1;
    const auto& serial = manifest["serial"];
    if (!serial.is_number_unsigned() || serial.get<std::uint64_t>() <= published)
        throw std::runtime_error("the manifest's serial " + serial.dump() +
                                 " is not higher than the serial " + std::to_string(published) +
                                 " of the catalog already in " + root.string() +
                                 " (engines refuse an older catalog; give --serial N to build it anyway)");
    return serial.get<std::uint64_t>();
}

// The catalog `manifest` would make, with every size and digest at its longest, must fit what the
// engine accepts.
void RefuseOversizedCatalog(nlohmann::json manifest) {
    const auto placeholder = [](nlohmann::json& entry) {
        if (!entry.is_object())
            throw std::runtime_error("manifest.json: every package must be a JSON object");
        entry["size"] = std::numeric_limits<std::uint64_t>::max();
        entry["sha256"] = std::string(64, '0');
    };
    if (manifest.contains("engine"))
        placeholder(manifest["engine"]);
    if (!manifest.contains("packages") || !manifest["packages"].is_array())
        throw std::runtime_error("manifest.json has no list of packages");
    for (auto& package : manifest["packages"]) placeholder(package);
    const std::size_t size = manifest.dump(2).size() + 1;
    if (size > kMaxCatalogBytes)
        throw std::runtime_error("The catalog would be up to " + std::to_string(size) +
                                 " bytes; the engine accepts at most " + std::to_string(kMaxCatalogBytes) +
                                 " bytes (" + std::to_string(manifest["packages"].size()) +
                                 " packages): publish fewer packages in one catalog");
}

}  // namespace

void SignFile(const std::string& file, const std::string& privateKeyPem) {
    WriteAll(file + ".sig", SignEd25519(privateKeyPem, ReadAll(file)));
}

void BuildSignedCatalog(const std::string& folder, const std::string& privateKeyPem,
                        const CatalogBuildOptions& options) {
    const fs::path root(folder);
    auto catalog = nlohmann::json::parse(ReadAll(root / "manifest.json"), nullptr, false);
    if (catalog.is_discarded() || !catalog.is_object())
        throw std::runtime_error("manifest.json is not a JSON object");
    catalog["serial"] = NextSerial(root, catalog, options);
    if (!catalog.contains("expires"))
        catalog["expires"] = FormatUtcTime(static_cast<std::int64_t>(std::time(nullptr)) +
                                           std::int64_t(options.validDays) * 86400);
    const auto describe = [&](nlohmann::json& entry) {
        const fs::path file = root / entry.at("file").get<std::string>();
        const auto digest = Sha256OfFile(file.string());
        if (!digest)
            throw std::runtime_error("cannot read " + file.string());
        entry["size"] = fs::file_size(file);
        entry["sha256"] = *digest;
    };
    RefuseOversizedCatalog(catalog);  // before hours of hashing, not after
    if (catalog.contains("engine"))
        describe(catalog["engine"]);
    for (auto& package : catalog.at("packages")) describe(package);
    const std::string text = catalog.dump(2) + "\n";
    ParseCatalog(text);  // a catalog the engine would refuse is not written
    WriteAll(root / "catalog.json", text);
    SignFile((root / "catalog.json").string(), privateKeyPem);
}

void PackFolder(const std::string& folder, const std::string& archivePath,
                const std::function<void()>& listed) {
    // The folder is held open from before it is listed: every file is then read below the folder
    // that was listed, even when the name is given to another folder meanwhile.
    const nvx::files::UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        throw std::runtime_error("cannot read the folder " + folder + ": " + std::strerror(errno));
    std::vector<fs::path> files;
    // Links are never followed (one could carry any file of this machine into the package), and
    // names come from the folder's own entries, never from resolving a path.
    std::error_code walkError;
    for (const auto& entry : nvx::files::FolderTree(folder, walkError)) {
        const fs::path name = entry.path().lexically_relative(folder);
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status))
            throw std::runtime_error("refusing the symbolic link " + name.string() +
                                     ": a package holds files only");
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
            throw std::runtime_error("refusing " + name.string() + ": it is neither a file nor a folder");
        files.push_back(name);
    }
    if (walkError)
        throw std::runtime_error("cannot read the folder " + folder + ": " + walkError.message());
    std::sort(files.begin(), files.end());
    if (listed)
        listed();
    // A failed pack leaves whatever archive was there before, never a torn one.
    const int error = nvx::files::ReplaceFileWith(archivePath, [&](int fd) {
        std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
        archive_write_set_format_pax_restricted(a.get());
        if (archive_write_open_fd(a.get(), fd) != ARCHIVE_OK)
            throw std::runtime_error("cannot write " + archivePath);
        for (const auto& name : files) {
            const std::string bytes = ReadListedFile(root.get(), name);
            std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                archive_entry_free);
            archive_entry_set_pathname(entry.get(), name.generic_string().c_str());
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
            if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
                archive_write_data(a.get(), bytes.data(), bytes.size()) !=
                    static_cast<la_ssize_t>(bytes.size()))
                throw std::runtime_error("cannot write " + archivePath + ": " + ArchiveError(a.get()));
        }
        if (archive_write_close(a.get()) != ARCHIVE_OK)
            throw std::runtime_error("cannot write " + archivePath + ": " + ArchiveError(a.get()));
        return 0;
    });
    if (error != 0)
        throw std::runtime_error("cannot write " + archivePath + ": " + std::strerror(error));
}

}  // namespace nvx::synapse
