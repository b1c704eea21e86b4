#include "nvx/synapse/CatalogBuilder.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "nvx/synapse/Catalog.h"
#include "nvx/synapse/Ed25519.h"
#include "nvx/synapse/Sha256.h"

namespace nvx::synapse {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void SignFile(const std::string& file, const std::string& privateKeyPem) {
    WriteAll(file + ".sig", SignEd25519(privateKeyPem, ReadAll(file)));
}

void BuildSignedCatalog(const std::string& folder, const std::string& privateKeyPem) {
    const fs::path root(folder);
    auto catalog = nlohmann::json::parse(ReadAll(root / "manifest.json"), nullptr, false);
    if (catalog.is_discarded() || !catalog.is_object())
        throw std::runtime_error("manifest.json is not a JSON object");
    const auto describe = [&](nlohmann::json& entry) {
        const fs::path file = root / entry.at("file").get<std::string>();
        const auto digest = Sha256OfFile(file.string());
        if (!digest)
            throw std::runtime_error("cannot read " + file.string());
        entry["size"] = fs::file_size(file);
        entry["sha256"] = *digest;
    };
    if (catalog.contains("engine"))
        describe(catalog["engine"]);
    for (auto& package : catalog.at("packages")) describe(package);
    const std::string text = catalog.dump(2) + "\n";
    ParseCatalog(text);  // a catalog the engine would refuse is not written
    WriteAll(root / "catalog.json", text);
    SignFile((root / "catalog.json").string(), privateKeyPem);
}

void PackFolder(const std::string& folder, const std::string& archivePath) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder));
    std::sort(files.begin(), files.end());
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(a.get());
    if (archive_write_open_filename(a.get(), archivePath.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + archivePath);
    for (const auto& name : files) {
        const std::string bytes = ReadAll(fs::path(folder) / name);
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.generic_string().c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(a.get(), bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write " + archivePath);
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + archivePath);
}

}  // namespace nvx::synapse
