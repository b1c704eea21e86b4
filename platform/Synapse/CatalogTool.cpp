// nvx-catalog: keys, signed catalogs and packages for an update server.
//
//   nvx-catalog keygen <private.pem> <public.pem>
//   nvx-catalog build <folder> <private.pem> [--serial N] [--valid-days D]
//                                               manifest.json -> catalog.json + catalog.json.sig
//   nvx-catalog sign <file> <private.pem>       <file>.sig
//   nvx-catalog pack <folder> <package.tar>     a package of the folder's files
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "nvx/files/ReplaceFile.h"
#include "nvx/synapse/CatalogBuilder.h"
#include "nvx/synapse/Ed25519.h"

namespace fs = std::filesystem;
using namespace nvx::synapse;

namespace {

// Reads the whole file as raw bytes, with binary mode so nothing is translated. A file that cannot
// be opened throws, and main reports that with exit status 1.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes through ReplaceFile with the given permission bits. A nonzero return is taken as an errno
// value and turned into the message text. Keygen passes 0600 for the private key; everything else
// gets 0644.
void WriteAll(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
    if (const int error = nvx::files::ReplaceFile(path.string(), bytes, mode); error != 0)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error));
}

int Usage() {
    std::cerr << "usage: nvx-catalog keygen <private.pem> <public.pem>\n"
                 "       nvx-catalog build <folder> <private.pem> [--serial N] [--valid-days D]\n"
                 "       nvx-catalog sign <file> <private.pem>\n"
                 "       nvx-catalog pack <folder> <package.tar>\n";
    // Status 2 keeps bad usage apart from a failed command (1) and success (0).
    return 2;
}

// A whole number from 1 to `max`; nullopt otherwise.
std::optional<std::uint64_t> Number(const std::string& text, std::uint64_t max) {
    std::uint64_t value = 0;
    // The whole text must be digits. "12x" stops at 'x' and fails the end check, "0" fails the
    // zero check, and "-1" fails because from_chars does not accept a minus sign for an unsigned
    // type.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 || value > max)
        return std::nullopt;
    return value;
}

// The options after "build <folder> <private.pem>"; false for anything it does not know.
bool BuildOptions(int argc, char** argv, CatalogBuildOptions& options) {
    // Options are read in pairs starting at argv[4]. For "build dir key.pem --serial 7
    // --valid-days 30", argv[4]/argv[5] are read first, then argv[6]/argv[7]. An option with no
    // value rejects the whole line.
    for (int i = 4; i < argc; i += 2) {
        const std::string option = argv[i];
        const auto value =
            i + 1 < argc ? Number(argv[i + 1], option == "--valid-days" ? 3650 : UINT64_MAX) : std::nullopt;
        if (!value)
            return false;
        if (option == "--serial")
            options.serial = *value;
        else if (option == "--valid-days")
            options.validDays = static_cast<int>(*value);
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    const std::string command = argv[1];
    CatalogBuildOptions options;
    // Only build may take extra arguments, so "sign f key.pem x" prints the usage. Build with
    // exactly four arguments skips BuildOptions and keeps the default options.
    if (argc > 4 && (command != "build" || !BuildOptions(argc, argv, options)))
        return Usage();
    // Any std::exception from a command becomes one line on stderr and exit status 1.
    try {
        if (command == "keygen") {
            const KeyPairPem keys = GenerateEd25519();
            WriteAll(argv[2], keys.privateKey, 0600);
            WriteAll(argv[3], keys.publicKey);
        } else if (command == "build") {
            BuildSignedCatalog(argv[2], ReadAll(argv[3]), options);
        } else if (command == "sign") {
            SignFile(argv[2], ReadAll(argv[3]));
        } else if (command == "pack") {
            PackFolder(argv[2], argv[3]);
        } else {
            return Usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "nvx-catalog: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
