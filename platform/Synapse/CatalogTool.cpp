// nvx-catalog: keys, signed catalogs and packages for an update server.
//
//   nvx-catalog keygen <private.pem> <public.pem>
//   nvx-catalog build <folder> <private.pem>    manifest.json -> catalog.json + catalog.json.sig
//   nvx-catalog sign <file> <private.pem>       <file>.sig
//   nvx-catalog pack <folder> <package.tar>     a package of the folder's files
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "nvx/synapse/Catalog.h"
#include "nvx/synapse/Ed25519.h"
#include "nvx/synapse/Sha256.h"

namespace fs = std::filesystem;
using namespace nvx::synapse;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms::none) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out && perms != fs::perms::none)
        fs::permissions(path, perms);  // before a secret goes in
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot write " + path.string());
}

void Sign(const fs::path& file, const fs::path& privateKey) {
    WriteAll(file.string() + ".sig", SignEd25519(ReadAll(privateKey), ReadAll(file)));
}

// Fills in the size and digest of every file the manifest lists, then checks the result parses.
void Build(const fs::path& folder, const fs::path& privateKey) {
    auto catalog = nlohmann::json::parse(ReadAll(folder / "manifest.json"));
    const auto describe = [&](nlohmann::json& entry) {
        const fs::path file = folder / entry.at("file").get<std::string>();
        entry["size"] = fs::file_size(file);
        entry["sha256"] = Sha256Hex(ReadAll(file));
    };
    if (catalog.contains("engine"))
        describe(catalog["engine"]);
    for (auto& package : catalog.at("packages")) describe(package);
    const std::string text = catalog.dump(2) + "\n";
    ParseCatalog(text);
    WriteAll(folder / "catalog.json", text);
    Sign(folder / "catalog.json", privateKey);
}

void Pack(const fs::path& folder, const fs::path& output) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder));
    std::sort(files.begin(), files.end());
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, output.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + output.string());
    for (const auto& name : files) {
        const std::string bytes = ReadAll(folder / name);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.generic_string().c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(a, entry);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

int Usage() {
    std::cerr << "usage: nvx-catalog keygen <private.pem> <public.pem>\n"
                 "       nvx-catalog build <folder> <private.pem>\n"
                 "       nvx-catalog sign <file> <private.pem>\n"
                 "       nvx-catalog pack <folder> <package.tar>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return Usage();
    const std::string command = argv[1];
    try {
        if (command == "keygen") {
            const KeyPairPem keys = GenerateEd25519();
            WriteAll(argv[2], keys.privateKey, fs::perms::owner_read | fs::perms::owner_write);
            WriteAll(argv[3], keys.publicKey);
        } else if (command == "build") {
            Build(argv[2], argv[3]);
        } else if (command == "sign") {
            Sign(argv[2], argv[3]);
        } else if (command == "pack") {
            Pack(argv[2], argv[3]);
        } else {
            return Usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "nvx-catalog: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
