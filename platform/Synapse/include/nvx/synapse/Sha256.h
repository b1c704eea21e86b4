#pragma once
// SHA-256 over a stream of bytes (OpenSSL EVP), for the downloads the signed catalog describes.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nvx::synapse {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits; the hasher is spent afterwards.
    std::string HexDigest();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string Sha256Hex(std::string_view bytes);
// The digest of a whole local file; nullopt when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::string& path);

}  // namespace nvx::synapse
