/*
 * Builds a loopback update server for tests: a temporary folder whose www subfolder is served by
 * the http_peer.py peer process, a fresh Ed25519 key pair whose public half is written to a file,
 * and a catalog signed with the private half. Add and AddPackage place files under the served
 * root, and Publish writes manifest.json there before BuildSignedCatalog reads that root and signs
 * the result. Start launches or relaunches the peer over the root, and Url only makes sense once a
 * peer runs. Proxy runs the same script in proxy mode and logs each request to a file of its own.
 */
#include "nvx/synapse/testing/UpdateServer.h"

#include "nvx/synapse/CatalogBuilder.h"
#include "nvx/synapse/Ed25519.h"

namespace nvx::synapse::testing {

namespace fs = std::filesystem;

namespace {

// Interpreter, peer script and the folder to serve; callers append the mode arguments after these
// three.
std::vector<std::string> PeerCommand(const fs::path& root) {
    return {"/usr/bin/python3", test::PeersFolder() + "/http_peer.py", root.string()};
}

}  // namespace

// root_ and publicKey_ are built from dir_, which is declared before them and so already exists.
// Each server makes its own key pair, so a catalog signed by one server's key does not verify
// against another's.
UpdateServer::UpdateServer() : root_(dir_.path() / "www"), publicKey_(dir_.path() / "update-key.pem") {
    fs::create_directories(root_);
    const KeyPairPem keys = GenerateEd25519();
    privateKeyPem_ = keys.privateKey;
    test::WriteFile(publicKey_, keys.publicKey);
}

UpdateServer::~UpdateServer() = default;

fs::path UpdateServer::Add(const std::string& name, const std::string& bytes) const {
    // The name is relative to the served folder: "bios/X.BIN" is served as /bios/X.BIN.
    return dir_.write("www/" + name, bytes);
}

fs::path UpdateServer::AddPackage(const std::string& name,
                                  const std::map<std::string, std::string>& files) const {
    test::TempDir source;
    for (const auto& [path, bytes] : files) source.write(path, bytes);
    const fs::path archive = root_ / name;
    // Package names may hold subfolders ("nvx/nvx-4.2.tar"), so the parent folders are made first.
    fs::create_directories(archive.parent_path());
    PackFolder(source.path().string(), archive.string());
    return archive;
}

void UpdateServer::Publish(const nlohmann::json& manifest) const {
    // manifest.json must be written before BuildSignedCatalog reads the root; indent 2 only
    // affects layout.
    Add("manifest.json", manifest.dump(2));
    BuildSignedCatalog(root_.string(), privateKeyPem_);
}

void UpdateServer::Start(const std::vector<std::string>& peerArguments) {
    // The previous peer object is destroyed before the new one is made, so a server holds at most
    // one peer at a time.
    peer_.reset();
    std::vector<std::string> command = PeerCommand(root_);
    command.insert(command.end(), peerArguments.begin(), peerArguments.end());
    peer_ = std::make_unique<test::PeerProcess>(command);
}

std::string UpdateServer::Url(const std::string& path) const {
    // port() is 0 while no peer runs, so call this after Start.
    return "http://127.0.0.1:" + std::to_string(port()) + "/" + path;
}

Proxy::Proxy(bool forward) {
    // A proxy serves its own otherwise empty folder; requests.log in it is what Log() reads back.
    std::vector<std::string> command = PeerCommand(dir_.path());
    command.insert(command.end(), {"--proxy", forward ? "forward" : "refuse", "--log",
                                   (dir_.path() / "requests.log").string()});
    peer_ = std::make_unique<test::PeerProcess>(command);
}

void WriteNetworkIni(const fs::path& vault, const std::string& catalogUrl, const std::string& proxy) {
    // CRLF line endings throughout; an empty proxy leaves HTTP_PROXY= with no value.
    test::WriteFile(vault / "NETWORK.INI",
                    "[GENERAL]\r\nSMTP_SERVER=mail.example.com\r\nCUSTOMER_MAIL=me@example.com\r\n"
                    "QM_MAIL=support@example.com\r\n[WEB]\r\nHTTP_PROXY=" +
                        proxy + "\r\nMASTER_CATALOG_URL=" + catalogUrl + "\r\n");
}

std::string PatternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The multiplier is odd, so distinct seeds give distinct starting states; the same seed and
    // size always give the same bytes.
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Each byte is bits 16 to 23 of the state, cut down to a char.
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

}  // namespace nvx::synapse::testing
