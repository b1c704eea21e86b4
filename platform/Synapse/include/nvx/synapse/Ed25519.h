#pragma once
// Ed25519 signatures (OpenSSL EVP) over catalogs. Keys are PEM files: the engine trusts the public
// key named by the platform settings; the catalog tool signs with the private key.
#include <string>
#include <string_view>

namespace nvx::synapse {

// True when `signature` (64 raw bytes) signs `message` under the PEM public key text. Otherwise
// false with a reason in `error`: no key, a key that is not Ed25519, a signature of the wrong
// length or one that does not verify. Nothing here ever passes by default.
bool VerifyEd25519(const std::string& publicKeyPem, std::string_view message, std::string_view signature,
                   std::string& error);

// A short name of a public key that does not depend on how its PEM text is laid out: the SHA-256
// (hex) of its 32 raw bytes. Empty text for anything but an Ed25519 public key.
std::string Ed25519KeyId(const std::string& publicKeyPem);

// 64 raw signature bytes; throws std::runtime_error for an unusable private key.
std::string SignEd25519(const std::string& privateKeyPem, std::string_view message);

struct KeyPairPem {
    std::string privateKey;
    std::string publicKey;
};
KeyPairPem GenerateEd25519();

}  // namespace nvx::synapse
