#pragma once
// For tests: a loopback update server. A private folder of files served by
// tests/peers/http_peer.py, an Ed25519 key pair made for the test, and a signed catalog built from
// a manifest, as an update server would publish it.
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nvx/test/PeerProcess.h"
#include "nvx/test/TempDir.h"

namespace nvx::synapse::testing {

class UpdateServer {
public:
    UpdateServer();
    ~UpdateServer();

    const std::filesystem::path& root() const { return root_; }
    // The public key file, for NVX_UPDATE_KEY.
    const std::filesystem::path& publicKey() const { return publicKey_; }
    // Where engines keep the highest serial they accepted ($NVX_UPDATE_STATE while the server lives).
    std::filesystem::path stateFolder() const { return dir_.path() / "update-state"; }
    const std::string& privateKeyPem() const { return privateKeyPem_; }

    // A file below the served folder.
    std::filesystem::path Add(const std::string& name, const std::string& bytes) const;
    // A package archive at `name` holding `files` (archive path -> bytes).
    std::filesystem::path AddPackage(const std::string& name,
                                     const std::map<std::string, std::string>& files) const;
    // Writes manifest.json and builds catalog.json and its signature from it, with the next serial.
    void Publish(const nlohmann::json& manifest) const;

    // (Re)starts the server with extra arguments of http_peer.py ("--fault", "/x=break:10", ...).
    void Start(const std::vector<std::string>& peerArguments = {});
    int port() const { return peer_ ? peer_->port() : 0; }
    std::string Url(const std::string& path) const;
    std::string CatalogUrl() const { return Url("catalog.json"); }

private:
    test::TempDir dir_;
    std::filesystem::path root_;
    std::filesystem::path publicKey_;
    std::string privateKeyPem_;
    test::ScopedEnv state_{"NVX_UPDATE_STATE", stateFolder().string()};
    std::unique_ptr<test::PeerProcess> peer_;
};

// A proxy on loopback (http_peer.py --proxy): forwards or refuses, and logs each request.
class Proxy {
public:
    explicit Proxy(bool forward);
    std::string Address() const { return "127.0.0.1:" + std::to_string(peer_->port()); }
    std::string Log() const { return test::ReadFile(dir_.path() / "requests.log"); }

private:
    test::TempDir dir_;
    std::unique_ptr<test::PeerProcess> peer_;
};

// The Vault's NETWORK.INI with the catalog address and the proxy, in a file laid out as the
// program writes it.
void WriteNetworkIni(const std::filesystem::path& vault, const std::string& catalogUrl,
                     const std::string& proxy = "");

// Bytes that differ from file to file.
std::string PatternBytes(std::size_t size, unsigned seed);

}  // namespace nvx::synapse::testing
