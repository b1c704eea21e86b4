/*
 * Hashes and checks the BIOS password with OpenSSL's PBKDF2-HMAC-SHA256. HashBiosPassword draws a
 * random 16-byte salt, derives a 32-byte key and writes both in hex into a '$'-separated text.
 * VerifyBiosPassword splits that text and checks the scheme, the iteration range and the sizes. It
 * then derives again with the stored salt and iterations and compares the two keys.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "nvx/system/Hex.h"
#include "nvx/wsp/NvxWSp.h"

namespace nvx::wsp {
namespace {

// PBKDF2-HMAC-SHA256 at the work factor current guidance asks for; a stored hash with fewer
// iterations is refused rather than trusted, so it must be made again.
constexpr int kIterations = 600000;
// The upper bound caps the work that any stored hash can demand from one check.
constexpr int kMaxIterations = 10000000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

std::string ToHex(const std::vector<unsigned char>& bytes) {
    std::string hex;
    char pair[3];
    for (unsigned char b : bytes) {
        // Each byte becomes two lowercase hex digits, and pair holds them plus the terminator, so
        // 16 salt bytes give 32 characters.
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

bool FromHex(const std::string& hex, std::vector<unsigned char>& bytes) {
    // Empty text is refused before parsing, so an empty salt or key field fails.
    const auto parsed = hex.empty() ? std::nullopt : nvx::sys::ParseHexBytes(hex);
    if (!parsed)
        return false;
    bytes.assign(parsed->begin(), parsed->end());
    return true;
}

bool Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            std::vector<unsigned char>& key) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(),
                             static_cast<int>(key.size()), key.data()) == 1;
}

}  // namespace

std::string HashBiosPassword(const std::string& password) {
    std::vector<unsigned char> salt(kSaltBytes), key(kKeyBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(kSaltBytes)) != 1 ||
        !Derive(password, salt, kIterations, key))
        return {};
    // The result is "pbkdf2-sha256$600000$" followed by 32 salt digits, "$" and 64 key digits.
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + ToHex(salt) + "$" + ToHex(key);
}

bool VerifyBiosPassword(const std::string& password, const std::string& hash) {
    std::vector<std::string> fields;
    std::stringstream in(hash);
    // getline on '$' yields one field per part, so "a$b$c$d" gives four. A missing or extra
    // separator changes the count and fails the next check.
    for (std::string field; std::getline(in, field, '$');) fields.push_back(field);
    if (fields.size() != 4 || fields[0] != "pbkdf2-sha256")
        return false;
    int iterations = 0;
    try {
        // stoi throws on text that does not start with a number or lies outside the int range, and
        // both count as a malformed hash.
        iterations = std::stoi(fields[1]);
    } catch (...) {
        return false;
    }
    std::vector<unsigned char> salt, expected;
    // The salt may be longer than 16 bytes, but the key must be exactly 32 bytes, the size derived
    // and compared below.
    if (iterations < kIterations || iterations > kMaxIterations || !FromHex(fields[2], salt) ||
        !FromHex(fields[3], expected) || salt.size() < kSaltBytes || expected.size() != kKeyBytes)
        return false;
    std::vector<unsigned char> key(expected.size());
    return Derive(password, salt, iterations, key) &&
           CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
}

}  // namespace nvx::wsp
