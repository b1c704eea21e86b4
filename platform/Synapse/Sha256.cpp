/*
 * Computes SHA-256 through OpenSSL's EVP digest API, kept behind a Context that owns the
 * EVP_MD_CTX. The constructor starts the digest, Update feeds bytes, and HexDigest finishes it and
 * returns lowercase hex, so each object yields one digest. Sha256Hex hashes a buffer in one call,
 * and Sha256OfFile streams a file in 64 KiB blocks and returns nullopt when the file cannot be
 * opened or read.
 */
#include "nvx/synapse/Sha256.h"

#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace nvx::synapse {

struct Sha256::Context {
    // EVP_MD_CTX_new may return null. The Sha256 constructor checks for that before using the
    // context.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    EVP_DigestUpdate(context_->ctx, data, size);
}

std::string Sha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->ctx, digest, &length);
    // Each byte becomes two characters, high nibble first: 0xA7 gives "a7". The 32 bytes of
    // SHA-256 give 64 characters.
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 hasher;
    hasher.Update(bytes.data(), bytes.size());
    return hasher.HexDigest();
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Sha256 hasher;
    std::vector<char> buffer(1 << 16);
    // The last, short read sets eof and fail but still delivers gcount bytes, which are hashed
    // before the loop ends. Only bad() marks a real read error.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hasher.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return std::nullopt;
    return hasher.HexDigest();
}

}  // namespace nvx::synapse
