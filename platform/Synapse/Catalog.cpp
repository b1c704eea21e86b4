/*
 * Parses and checks a catalog's JSON text into a Catalog, and picks the newest package of a given
 * type that fits a given machine. ParseCatalog checks size, format, serial and expiry, then reads
 * the optional engine entry and each package through ReadPackage, ReadFile and ReadMachine. A
 * missing, mistyped or out-of-range member throws CatalogError, naming where it was found.
 * NewestPackageFor scans the parsed packages, filters them by type and MachineMatch::Matches, and
 * keeps the highest version by CompareVersions.
 */
#include "nvx/synapse/Catalog.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "nvx/synapse/UtcTime.h"
#include "nvx/synapse/VersionOrder.h"

namespace nvx::synapse {
namespace {

using nlohmann::json;

// The largest accepted file size: 2^40 = 1,099,511,627,776 bytes.
constexpr std::uint64_t kMaxFileSize = std::uint64_t(1) << 40;

std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Versions travel in "version>size" answers and in INI lines: printable ASCII without ">" and
// without blanks at either end.
bool IsVersionText(std::string_view text) {
    // At most 64 characters. Tabs and other control characters fall outside 0x20..0x7E, so only
    // spaces need the end check. For example, "1.2.3" passes and "2>1" fails.
    if (text.empty() || text.size() > 64 || text.front() == ' ' || text.back() == ' ')
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '>'; });
}

bool IsHexDigest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Accepts up to 2048 visible ASCII characters; spaces and control characters are refused.
bool IsUrlReference(std::string_view text) {
    return !text.empty() && text.size() <= 2048 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Every required member below is read through here, so a missing key names its place, for example:
// The catalog's package 3 has no "size".
const json& Member(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end())
        throw CatalogError(where + " has no \"" + key + "\"");
    return *it;
}

std::string Text(const json& object, const char* key, const std::string& where) {
    const json& value = Member(object, key, where);
    if (!value.is_string())
        throw CatalogError(where + ": \"" + key + "\" is not a text");
    return value.get<std::string>();
}

// An absent member gives nullopt; a member that is present but not a string still throws.
std::optional<std::string> OptionalText(const json& object, const char* key, const std::string& where) {
    if (!object.contains(key))
        return std::nullopt;
    return Text(object, key, where);
}

void ReadFile(const json& object, const std::string& where, CatalogFile& file) {
    file.file = Text(object, "file", where);
    if (!IsUrlReference(file.file))
        throw CatalogError(where + ": \"file\" is not a usable address");
    const json& size = Member(object, "size", where);
    // Rejects negatives, fractions and anything over kMaxFileSize: 2^40 passes, 2^40 + 1 fails.
    if (!size.is_number_unsigned() || size.get<std::uint64_t>() > kMaxFileSize)
        throw CatalogError(where + ": \"size\" is not a size in bytes");
    file.size = size.get<std::uint64_t>();
    std::string digest = Text(object, "sha256", where);
    // The digest is lower-cased before the check, so an upper-case hex digest is accepted and
    // stored in lower case.
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!IsHexDigest(digest))
        throw CatalogError(where + ": \"sha256\" is not a SHA-256 digest");
    file.sha256 = digest;
}

std::string ReadVersion(const json& object, const std::string& where) {
    std::string version = Text(object, "version", where);
    if (!IsVersionText(version))
        throw CatalogError(where + ": \"version\" is not a usable version text");
    return version;
}

MachineMatch ReadMachine(const json& object, const std::string& where) {
    if (!object.is_object())
        throw CatalogError(where + " is not an object");
    MachineMatch match;
    match.manufacturer = OptionalText(object, "manufacturer", where);
    match.product = OptionalText(object, "product", where);
    match.platformId = OptionalText(object, "platformId", where);
    return match;
}

Package ReadPackage(const json& object, const std::string& where) {
    if (!object.is_object())
        throw CatalogError(where + " is not an object");
    Package package;
    const json& type = Member(object, "type", where);
    // The type must be a whole number within int32 range; a larger one is refused rather than
    // truncated by the cast below.
    if (!type.is_number_integer() || type.get<std::int64_t>() < INT32_MIN ||
        type.get<std::int64_t>() > INT32_MAX)
        throw CatalogError(where + ": \"type\" is not a package type");
    package.type = static_cast<std::int32_t>(type.get<std::int64_t>());
    package.version = ReadVersion(object, where);
    ReadFile(object, where, package);
    // Only BIOS packages carry a name, and it must pass IsPlainVaultFileName.
    if (package.type == kBiosPackage) {
        package.name = Text(object, "name", where);
        if (!IsPlainVaultFileName(package.name))
            throw CatalogError(where + " names a file outside the Vault's flashbio folder: " + package.name);
    }
    const json& machines = Member(object, "machines", where);
    if (!machines.is_array())
        throw CatalogError(where + ": \"machines\" is not a list");
    for (std::size_t i = 0; i < machines.size(); ++i)
        package.machines.push_back(ReadMachine(machines[i], where + ", machine " + std::to_string(i + 1)));
    return package;
}

}  // namespace

bool MachineMatch::Matches(const MachineIdentity& machine) const {
    const auto same = [](const std::optional<std::string>& wanted, const std::string& actual) {
        // A member absent from the match accepts any value. Present members are compared after
        // trimming spaces and tabs and ignoring ASCII case, so " ACME " matches "acme".
        return !wanted || EqualNoCase(Trimmed(*wanted), Trimmed(actual));
    };
    return same(manufacturer, machine.manufacturer) && same(product, machine.productName) &&
           same(platformId, machine.platformId);
}

bool IsPlainVaultFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    if (name.front() == ' ' || name.back() == ' ' || name.back() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F &&
               std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos;
    });
}

Catalog ParseCatalog(std::string_view text) {
    if (text.size() > kMaxCatalogBytes)
        throw CatalogError("The catalog is too large: " + std::to_string(text.size()) + " bytes, at most " +
                           std::to_string(kMaxCatalogBytes));
    // Parsed with exceptions turned off, so broken JSON yields a discarded value and is reported
    // as CatalogError rather than as a parser exception.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded())
        throw CatalogError("The catalog is not valid JSON");
    if (!root.is_object())
        throw CatalogError("The catalog is not a JSON object");
    const json& format = Member(root, "format", "The catalog");
    // Only format 1 is read; 1.0 written as a float, or "1" written as a string, also fails.
    if (!format.is_number_integer() || format.get<std::int64_t>() != 1)
        throw CatalogError("The catalog's format is not one this engine reads");
    Catalog catalog;
    const json& serial = Member(root, "serial", "The catalog");
    // Zero, negative and fractional serials are refused; serials start at 1.
    if (!serial.is_number_unsigned() || serial.get<std::uint64_t>() == 0)
        throw CatalogError("The catalog's \"serial\" is not a serial number (a whole number from 1)");
    catalog.serial = serial.get<std::uint64_t>();
    const auto expires = ParseUtcTime(Text(root, "expires", "The catalog"));
    if (!expires)
        throw CatalogError("The catalog's \"expires\" is not a UTC time such as 2027-01-31T00:00:00Z");
    catalog.expires = *expires;
    // The engine entry is optional. When present, it needs a version and the same file, size and
    // digest members as a package.
    if (const auto engine = root.find("engine"); engine != root.end()) {
        if (!engine->is_object())
            throw CatalogError("The catalog's engine entry is not an object");
        EngineRelease release;
        release.version = ReadVersion(*engine, "The catalog's engine entry");
        ReadFile(*engine, "The catalog's engine entry", release);
        catalog.engine = release;
    }
    const json& packages = Member(root, "packages", "The catalog");
    if (!packages.is_array())
        throw CatalogError("The catalog's \"packages\" is not a list");
    for (std::size_t i = 0; i < packages.size(); ++i)
        catalog.packages.push_back(
            ReadPackage(packages[i], "The catalog's package " + std::to_string(i + 1)));
    return catalog;
}

const Package* NewestPackageFor(const Catalog& catalog, std::int32_t type, const MachineIdentity& machine) {
    const Package* newest = nullptr;
    for (const auto& package : catalog.packages) {
        if (package.type != type)
            continue;
        // A package with an empty machines list matches no machine and is never chosen.
        if (std::none_of(package.machines.begin(), package.machines.end(),
                         [&](const MachineMatch& m) { return m.Matches(machine); }))
            continue;
        // Only a strictly greater version wins, so of two equal versions the earlier listed
        // package is kept. The result points into catalog.packages, and is nullptr when nothing
        // fits.
        if (!newest || CompareVersions(package.version, newest->version) > 0)
            newest = &package;
    }
    return newest;
}

}  // namespace nvx::synapse
