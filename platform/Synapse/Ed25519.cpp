/*
 * Wraps OpenSSL's EVP interface for Ed25519: key generation to PEM text, signing, signature checks
 * and a key identifier. PEM text is read through a memory BIO into an EVP_PKEY, and the unique_ptr
 * deleters free every OpenSSL object on each return and throw path. VerifyEd25519 reports problems
 * through its error string and a false result, while SignEd25519 and GenerateEd25519 throw
 * std::runtime_error. Each call parses its key afresh, and no state is kept between calls.
 */
#include "nvx/synapse/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include <stdexcept>
#include "nvx/synapse/Sha256.h"

namespace nvx::synapse {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// An Ed25519 signature is always 64 bytes. Verification rejects any other length before calling
// OpenSSL, and signing sizes its buffer with this value.
constexpr std::size_t kSignatureLength = 64;

Bio ReadBio(const std::string& text) {
    // BIO_new_mem_buf reads straight from text's buffer, so the string must outlive the returned
    // BIO.
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    // data points into the BIO's own storage. The bytes are copied into the string before the
    // caller frees the BIO.
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

bool VerifyEd25519(const std::string& publicKeyPem, std::string_view message, std::string_view signature,
                   std::string& error) {
    if (publicKeyPem.empty()) {
        error = "no trusted update key";
        return false;
    }
    Bio bio = ReadBio(publicKeyPem);
    // A BIO that could not be made gives a null key. That case fails the same check as unparseable
    // or non-Ed25519 PEM.
    Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        error = "the trusted update key is not an Ed25519 public key";
        return false;
    }
    // The key is checked before the length, so a bad key is reported first. An empty signature
    // gets its own message, apart from one of the wrong size.
    if (signature.size() != kSignatureLength) {
        error =
            signature.empty() ? "the catalog carries no signature" : "the catalog's signature is malformed";
        return false;
    }
    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the md argument is null and the whole message is
    // checked in one EVP_DigestVerify call. Only a return of exactly 1 counts as a match.
    const bool good =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    if (!good)
        error = "the catalog's signature does not match the trusted update key";
    return good;
}

// Returns the hex SHA-256 of the 32 raw public-key bytes. It returns an empty string when the PEM
// is not a readable Ed25519 public key.
std::string Ed25519KeyId(const std::string& publicKeyPem) {
    Bio bio = ReadBio(publicKeyPem);
    Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519 ||
        EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1)
        return {};
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(raw), length));
}

std::string SignEd25519(const std::string& privateKeyPem, std::string_view message) {
    Bio bio = ReadBio(privateKeyPem);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key");
    MdCtx ctx(EVP_MD_CTX_new());
    std::string signature(kSignatureLength, '\0');
    std::size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("signing failed");
    // EVP_DigestSign writes the real length back, and the string is trimmed to it.
    signature.resize(length);
    return signature;
}

KeyPairPem GenerateEd25519() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        throw std::runtime_error("key generation failed");
    Bio privateBio(BIO_new(BIO_s_mem())), publicBio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1)
        throw std::runtime_error("key export failed");
    // Each memory BIO holds the written PEM, and BioText copies it out before the BIOs are freed
    // at return.
    return {BioText(privateBio.get()), BioText(publicBio.get())};
}

}  // namespace nvx::synapse
