/*
 * Tests catalog parsing, choosing a package for a machine, version order and Ed25519 signature
 * checks. Catalogs are built as JSON by small helpers (one BIOS entry, a whole catalog with serial
 * 7 and a fixed expiry, or that catalog with one member removed or replaced), then dumped to text,
 * so ParseCatalog gets exactly what a server would send. Refusals are matched by a substring of
 * the CatalogError message, not by its whole text, so wording around the key phrase may change
 * freely.
 */
#include "nvx/synapse/Catalog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "nvx/synapse/Ed25519.h"
#include "nvx/synapse/UtcTime.h"
#include "nvx/synapse/VersionOrder.h"

using namespace nvx::synapse;
using nlohmann::json;

namespace {

// 64 hex characters, the length of a SHA-256 digest written in hex.
const std::string kDigest(64, 'a');

// Type 0 is what the tests look up as kBiosPackage; the file path follows the version, so
// "QX.M1.9" gives "bios/QX.M1.9.BIN".
json BiosEntry(const std::string& version, json machines) {
    return {{"type", 0},           {"version", version}, {"file", "bios/" + version + ".BIN"},
            {"name", "IMAGE.BIN"}, {"size", 2048},       {"sha256", kDigest},
            {"machines", machines}};
}

// A complete, valid catalog: a test breaks one member at a time and every other member stays good.
json CatalogOf(json packages) {
    return {{"format", 1}, {"serial", 7}, {"expires", "2031-05-01T12:30:00Z"}, {"packages", packages}};
}

// The catalog without one of its members, or with that member changed.
json CatalogWith(const char* key, json value) {
    // A null value erases the member, so CatalogWith("serial", nullptr) tests a missing serial
    // rather than a JSON null.
    json catalog = CatalogOf(json::array());
    if (value.is_null())
        catalog.erase(key);
    else
        catalog[key] = value;
    return catalog;
}

const MachineIdentity kMeridian{"Quorvan-Miradex", "QM Meridian Notebook", "2A", "QX.M1.12"};

}  // namespace

TEST(Catalog, ChoosesTheNewestPackageListingThisMachine) {
    // Upper case and a trailing blank still match kMeridian below, so machine matching ignores
    // case and surrounding blanks.
    const json meridian =
        json::array({{{"manufacturer", "QUORVAN-MIRADEX "}, {"product", "qm meridian notebook"}}});
    const json otherPcId = json::array({{{"manufacturer", "Quorvan-Miradex"}, {"platformId", "2B"}}});
    const Catalog catalog = ParseCatalog(CatalogOf({BiosEntry("QX.M1.9", meridian),
                                                    BiosEntry("QX.M1.14", meridian),
                                                    BiosEntry("QX.M1.20", otherPcId),
                                                    {{"type", 1},
                                                     {"version", "4.2"},
                                                     {"file", "nvx.tar"},
                                                     {"size", 10},
                                                     {"sha256", std::string(64, 'B')},
                                                     {"machines", json::array({json::object()})}}})
                                             .dump());
    // QX.M1.9 and QX.M1.14 list this machine and QX.M1.20 does not; digits compare as numbers, so
    // 14 beats 9.
    const Package* bios = NewestPackageFor(catalog, kBiosPackage, kMeridian);
    ASSERT_TRUE(bios);
    EXPECT_EQ(bios->version, "QX.M1.14");  // 20 is for another platform, 14 beats 9
    const Package* nvx = NewestPackageFor(catalog, kDiagnosticsPackage, MachineIdentity{});
    ASSERT_TRUE(nvx);
    EXPECT_EQ(nvx->sha256, std::string(64, 'b'));  // digests compare in lower case
    // No entry lists this manufacturer, so the result is null rather than some fallback.
    EXPECT_FALSE(NewestPackageFor(catalog, kBiosPackage, MachineIdentity{"Acme", "Box", "", ""}));
    // No package has type 7.
    EXPECT_FALSE(NewestPackageFor(catalog, 7, kMeridian));
    EXPECT_EQ(catalog.serial, 7u);
    EXPECT_EQ(FormatUtcTime(catalog.expires), "2031-05-01T12:30:00Z");
}

TEST(Catalog, RefusesWhatCannotBeTrustedOrUsed) {
    json unsafeName = BiosEntry("1.0", json::array());
    // Backslashes climbing out of flashbio; the message must quote the bad name back.
    unsafeName["name"] = "..\\..\\x";
    json slashName = BiosEntry("1.0", json::array());
    slashName["name"] = "sub/x.bin";
    // A '>' in a version is refused: search answers join version and size with it.
    json arrowVersion = BiosEntry("1.0>5", json::array());
    json shortDigest = BiosEntry("1.0", json::array());
    shortDigest["sha256"] = "abc";
    json negativeSize = BiosEntry("1.0", json::array());
    negativeSize["size"] = -1;
    json noMachines = BiosEntry("1.0", json::array());
    noMachines.erase("machines");
    json spaceInFile = BiosEntry("1.0", json::array());
    spaceInFile["file"] = "a b";
    // Each text paired with a substring its CatalogError message must contain.
    const std::pair<std::string, std::string> cases[] = {
        {"{not json", "not valid JSON"},
        {"[]", "not a JSON object"},
        {json{{"format", 2}, {"packages", json::array()}}.dump(), "format"},
        {CatalogWith("packages", nullptr).dump(), "has no \"packages\""},
        {CatalogOf({unsafeName}).dump(), "outside the Vault's flashbio folder: ..\\..\\x"},
        {CatalogOf({slashName}).dump(), "outside the Vault"},
        {CatalogOf({arrowVersion}).dump(), "version"},
        {CatalogOf({shortDigest}).dump(), "sha256"},
        {CatalogOf({negativeSize}).dump(), "size"},
        {CatalogOf({noMachines}).dump(), "machines"},
        {CatalogOf({spaceInFile}).dump(), "address"},
        {CatalogWith("engine", "x").dump(), "engine"},
        // Without its freshness a catalog could be served again for ever.
        {CatalogWith("serial", nullptr).dump(), "has no \"serial\""},
        {CatalogWith("serial", 0).dump(), "serial"},
        {CatalogWith("serial", -3).dump(), "serial"},
        {CatalogWith("serial", "12").dump(), "serial"},
        {CatalogWith("expires", nullptr).dump(), "has no \"expires\""},
        {CatalogWith("expires", 1999999999).dump(), "expires"},
        {CatalogWith("expires", "2031-05-01 12:30:00").dump(), "expires"},
        {CatalogWith("expires", "2031-02-29T00:00:00Z").dump(), "expires"},
        {CatalogWith("expires", "2031-05-01T12:30:00+02:00").dump(), "expires"},
    };
    // Only CatalogError is caught: any other exception escapes and fails the test.
    for (const auto& [text, expected] : cases) {
        try {
            ParseCatalog(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CatalogError& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

TEST(Catalog, VersionOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"QX.M1.9", "QX.M1.14", -1},
        {"QX.M1.9", "QX.M1.12", -1},
        {"1.0", "1.0.1", -1},
        {"2.00", "2.0", 0},
        {"A10", "a9", 1},
        {"4.2b", "4.2a", 1},
        {"", "0", -1},
        {"1.10", "1.9", 1},
        {"007", "7", 0},
        // The BIOS releases and diagnostics packages of the demo and of the fixtures.
        {"R0114", "R0116", -1},
        {"R0115", "R0116", -1},
        {"R0116", "R0116", 0},
        {"4.1.0", "4.3.0", -1},
        {"4.3.0", "4.10.0", -1},
        {"4.2.0", "4.3.0", -1},
        {"4.1", "4.2", -1},
        {"QX.M1.12", "QX.M1.14", -1},
        {"99999999999999999999", "1", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Both orders are checked, so swapping the arguments must negate the result.
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(Catalog, SignaturesPassOnlyWithTheTrustedKey) {
    const KeyPairPem trusted = GenerateEd25519(), other = GenerateEd25519();
    const std::string catalog = CatalogOf(json::array()).dump();
    const std::string signature = SignEd25519(trusted.privateKey, catalog);
    std::string error;
    EXPECT_TRUE(VerifyEd25519(trusted.publicKey, catalog, signature, error)) << error;

    std::string changed = catalog;
    // The last character, the object's closing brace, becomes a blank: same length, different
    // bytes.
    changed.back() = ' ';
    std::string flipped = signature;
    // One bit of the tenth character flipped; the length stays valid, so the message is a mismatch
    // and not malformed.
    flipped[10] ^= 1;
    const struct {
        std::string key, message, signature, reason;
    } failures[] = {
        {trusted.publicKey, changed, signature, "does not match"},
        {trusted.publicKey, catalog, flipped, "does not match"},
        {other.publicKey, catalog, signature, "does not match"},
        {trusted.publicKey, catalog, "", "no signature"},
        {trusted.publicKey, catalog, signature.substr(1), "malformed"},
        {"", catalog, signature, "no trusted update key"},
        {trusted.privateKey, catalog, signature, "not an Ed25519 public key"},
        {"-----BEGIN PUBLIC KEY-----\ngarbage\n-----END PUBLIC KEY-----\n", catalog, signature,
         "not an Ed25519"},
    };
    for (const auto& f : failures) {
        // The error text is cleared per case so each message is matched on its own.
        error.clear();
        EXPECT_FALSE(VerifyEd25519(f.key, f.message, f.signature, error));
        EXPECT_NE(error.find(f.reason), std::string::npos) << error;
    }
}
