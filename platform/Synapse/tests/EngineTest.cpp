// The engine's actions end to end against a loopback update server and a temp Vault: what is
// found, what lands in the Vault, and what bad input from the network leaves behind (nothing).
#include "nvx/synapse/Engine.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "nvx/qmvault/TempVault.h"
#include "nvx/synapse/CatalogBuilder.h"
#include "nvx/synapse/Ed25519.h"
#include "nvx/synapse/SerialStore.h"
#include "nvx/synapse/testing/UpdateServer.h"
#include "nvx/test/TempDir.h"

using namespace nvx::synapse;
using nlohmann::json;
using nvx::synapse::testing::PatternBytes;
using nvx::synapse::testing::Proxy;
using nvx::synapse::testing::UpdateServer;
using nvx::synapse::testing::WriteNetworkIni;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Matches the BIOS entries below by manufacturer and platform id 2A.
const MachineIdentity kMeridian{"Quorvan-Miradex", "QM Meridian Notebook", "2A", "QX.M1.12"};
// Not a whole number of the engine's hashing blocks, so a download crosses several and ends in a part.
constexpr std::size_t kImageSize = 3 * 256 * 1024 + 5;

// The events of one engine, collected from its worker thread.
class Events {
public:
    // Called on the engine's worker thread; the notify reaches waiters on the test thread.
    void Add(const Message& message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
        changed_.notify_all();
    }
    // The next "finished" event after the `seen`-th one.
    Message WaitFinished(std::size_t seen) {
        // Waits up to 60 s for more than `seen` finished events and returns the one at index
        // `seen`, counting from 0; on timeout a "timeout" message comes back, so the test's
        // comparison fails instead of hanging.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return Count("finished") > seen; });
        std::size_t n = 0;
        for (const auto& m : messages_)
            if (m.verb == "finished" && n++ == seen)
                return m;
        return {"timeout", {}};
    }
    // Returns after 30 s even if no such event came; the test's later checks then fail.
    void WaitProgressAbove(int percent) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] {
            for (const auto& m : messages_)
                if (m.verb == "progress" && std::stoi(m.Arg(0)) > percent)
                    return true;
            return false;
        });
    }
    // A copy taken under the lock, so the worker can keep adding while the test reads it.
    std::vector<int> Progress() {
        std::lock_guard lock(mutex_);
        std::vector<int> values;
        for (const auto& m : messages_)
            if (m.verb == "progress")
                values.push_back(std::stoi(m.Arg(0)));
        return values;
    }

private:
    // Callers already hold mutex_.
    std::size_t Count(const std::string& verb) const {
        std::size_t n = 0;
        for (const auto& m : messages_) n += m.verb == verb;
        return n;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seed 1 is this image's; the damaged-download cases use other seeds for bytes of the same
        // size that differ.
        image = PatternBytes(kImageSize, 1);
        server.Add("bios/QXM114.BIN", image);
        server.Add("bios/QXM112.BIN", PatternBytes(1000, 2));
        server.AddPackage("nvx/nvx-4.2.tar", {{"DIAG/QMDIAG.EXE", "new diag"}});
        manifest = {{"format", 1},
                    {"packages",
                     {BiosEntry("QX.M1.12", "bios/QXM112.BIN"),
                      BiosEntry("QX.M1.14", "bios/QXM114.BIN"),
                      {{"type", 1},
                       {"version", "4.2"},
                       {"file", "nvx/nvx-4.2.tar"},
                       {"machines", {json::object()}}}}}};
        // The first publish gives serial 1, which the freshness tests rely on.
        server.Publish(manifest);
        server.Start();
        WriteNetworkIni(vault.path(), server.CatalogUrl());
        vault.write("BIOS.INI", "[BIOS]\r\nFlash=QFLASH\r\n");
        vault.write("flashbio/info.ini", "[Flash]\r\n");
        // bin is where fetched engine copies go and temp is where downloads are staged, as the
        // tests below check.
        setup = {
            kMeridian, bin.path().string(), "1.0.0", "/opt/nvx/nvx-install-package", temp.path().string(), 2};
    }

    // Every BIOS entry has the Vault name QXM114.BIN, so any version lands in flashbio under that
    // name.
    static json BiosEntry(const std::string& version, const std::string& file) {
        return {{"type", 0},
                {"version", version},
                {"file", file},
                {"name", "QXM114.BIN"},
                {"machines", {{{"manufacturer", "Quorvan-Miradex"}, {"platformId", "2A"}}}}};
    }

    Engine& StartEngine() {
        // Replaces any engine already there; a new engine rereads setup, which is how tests change
        // the engine version or machine.
        engine = std::make_unique<Engine>(setup, [this](const Message& m) { events.Add(m); });
        return *engine;
    }

    // Runs one command to its "finished" event.
    Message Run(const Message& command) {
        // Made lazily, so a test can change setup before the first command.
        if (!engine)
            StartEngine();
        engine->Handle(command);
        // finished_ counts the finished events already consumed, so each Run waits for the next
        // one even across engine restarts.
        return events.WaitFinished(finished_++);
    }
    Message Search(int type) { return Run({"StartSearch", {"package-type=" + std::to_string(type)}}); }
    Message Download() { return Run({"StartDownload", {}}); }

    // Staging under temp must be gone after every download, good or failed.
    bool TempIsEmpty() const { return fs::is_empty(temp.path()); }

    nvx::qmvault::TempVault vault;
    // server must come before key, which reads its public key file, and bin and temp before setup
    // refers to them.
    UpdateServer server;
    ScopedEnv key{"NVX_UPDATE_KEY", server.publicKey().string()};
    TempDir bin, temp;
    std::string image;
    json manifest;
    EngineSetup setup;
    Events events;
    std::unique_ptr<Engine> engine;
    std::size_t finished_ = 0;
};

Message Finished(int status, const std::string& text) {
    return {"finished", {std::to_string(status), text}};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A self-signed certificate and its key, for a server the engine must not trust.
void WriteSelfSignedCertificate(const fs::path& cert, const fs::path& key) {
    EVP_PKEY* pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x509, X509_get_subject_name(x509));
    X509_sign(x509, pkey, EVP_sha256());
    FILE* out = fopen(cert.c_str(), "w");
    PEM_write_X509(out, x509);
    fclose(out);
    out = fopen(key.c_str(), "w");
    PEM_write_PrivateKey(out, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(out);
    X509_free(x509);
    EVP_PKEY_free(pkey);
}

}  // namespace

TEST_F(EngineTest, FindsAndPlacesTheNewestBiosImageForThisMachine) {
    // A search answers "version>size": QX.M1.14 is newer than the running QX.M1.12.
    EXPECT_EQ(Search(0), Finished(0, "QX.M1.14>" + std::to_string(kImageSize)));
    EXPECT_EQ(Download(), Finished(0, ""));
    EXPECT_EQ(vault.read("flashbio/QXM114.BIN"), image);
    // The placed version is appended to the [BIOS] section, keeping the existing Flash line.
    EXPECT_EQ(vault.read("BIOS.INI"), "[BIOS]\r\nFlash=QFLASH\r\nNewVersion=QX.M1.14\r\n");
    // Only the new image joins info.ini; no staging or temporary file is left in flashbio.
    EXPECT_EQ(vault.entries("flashbio"), (std::vector<std::string>{"QXM114.BIN", "info.ini"}));
    EXPECT_TRUE(TempIsEmpty());
    const auto progress = events.Progress();
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(EngineTest, NothingForAnotherMachine) {
    setup.machine = {"Acme", "Box 9", "", ""};
    // Status 2 means no package for this machine.
    EXPECT_EQ(Search(0), Finished(2, ""));
    // The diagnostics package still matches, since its empty machine object matches any machine.
    EXPECT_EQ(Search(1),
              Finished(0, "4.2>" + std::to_string(fs::file_size(server.root() / "nvx/nvx-4.2.tar"))));
    // The catalog has no type 5 package.
    EXPECT_EQ(Search(5), Finished(2, ""));
}

TEST_F(EngineTest, StagesAPackageForTheInstaller) {
    ASSERT_EQ(Search(1).Arg(0), "0");
    const Message done = Download();
    ASSERT_EQ(done.Arg(0), "0") << done.Arg(1);
    const std::string prefix = setup.installerPath + " ";
    // The answer is the installer path, a space and the staged folder.
    ASSERT_EQ(done.Arg(1).rfind(prefix, 0), 0u) << done.Arg(1);
    const fs::path staged = done.Arg(1).substr(prefix.size());
    EXPECT_EQ(staged.parent_path(), temp.path());
    // Exactly owner read, write and execute on the staged folder.
    EXPECT_EQ(fs::status(staged).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(nvx::test::ReadFile(staged / "package.tar"),
              nvx::test::ReadFile(server.root() / "nvx/nvx-4.2.tar"));
    EXPECT_EQ(json::parse(nvx::test::ReadFile(staged / "install.json"))["version"], "4.2");
}

TEST_F(EngineTest, UntrustedCatalogsAreErrors) {
    const std::string before = nvx::test::FolderSnapshot(vault.path());
    const fs::path catalog = server.root() / "catalog.json";
    const std::string signedText = nvx::test::ReadFile(catalog);
    // A second server only for its own private key, which the engine does not trust.
    const UpdateServer stranger;
    const struct {
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {[&] { nvx::test::WriteFile(catalog, signedText + " "); }, "does not match the trusted update key"},
        {[&] { fs::remove(server.root() / "catalog.json.sig"); }, "signature cannot be fetched"},
        {[&] { SignFile(catalog.string(), stranger.privateKeyPem()); },
         "does not match the trusted update key"},
        {[&] { nvx::test::WriteFile(server.root() / "catalog.json.sig", ""); }, "carries no signature"},
        {[&] { setenv("NVX_UPDATE_KEY", (temp.path() / "missing.pem").c_str(), 1); },
         "No trusted update key"},
        {[&] { WriteNetworkIni(vault.path(), ""); }, "MASTER_CATALOG_URL"},
        {[&] { WriteNetworkIni(vault.path(), "ftp://127.0.0.1/catalog.json"); },
         "not an http or https address"},
    };
    for (const auto& c : cases) {
        // Each case breaks one thing; the end of the loop restores the catalog, key and network
        // settings for the next.
        c.arrange();
        const Message answer = Search(0);
        EXPECT_EQ(answer.Arg(0), "-1");
        EXPECT_TRUE(Contains(answer.Arg(1), c.reason)) << answer.Arg(1);
        // A failed search leaves nothing found, so a download has nothing to fetch.
        EXPECT_EQ(Download().Arg(1), "Nothing to download: no search has found a package");
        // Republishing raises the serial each time, so the next case's catalog is never older than
        // one already accepted.
        server.Publish(manifest);
        setenv("NVX_UPDATE_KEY", server.publicKey().c_str(), 1);
        WriteNetworkIni(vault.path(), server.CatalogUrl());
    }
    // After all cases the Vault is byte for byte as it was.
    EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), before);
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(EngineTest, AnOversizedCatalogOrSignatureIsNamed) {
    const std::string signedText = nvx::test::ReadFile(server.root() / "catalog.json");
    // Blanks after the signed text push the file just past the limit; the message names the
    // address and the 4194304-byte limit.
    server.Add("catalog.json", signedText + std::string(kMaxCatalogBytes, ' '));
    Message answer = Search(0);
    EXPECT_EQ(answer.Arg(0), "-1");
    EXPECT_TRUE(Contains(answer.Arg(1), "file " + server.CatalogUrl() + " is larger than the 4194304 bytes"))
        << answer.Arg(1);
    server.Add("catalog.json", signedText);
    // 5000 bytes is beyond the 1024 allowed for a signature.
    server.Add("catalog.json.sig", std::string(5000, 's'));
    answer = Search(0);
    EXPECT_EQ(answer.Arg(0), "-1");
    EXPECT_TRUE(Contains(answer.Arg(1), "file " + server.CatalogUrl() + ".sig is larger than the 1024 bytes"))
        << answer.Arg(1);
}

TEST_F(EngineTest, DamagedOrStalledDownloadsLeaveNothingBehind) {
    const struct {
        std::vector<std::string> faults;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {{},
         [&] { server.Add("bios/QXM114.BIN", PatternBytes(kImageSize, 9)); },
         "does not match the signed catalog's SHA-256"},
        {{}, [&] { server.Add("bios/QXM114.BIN", image + "x"); }, "larger than the catalog says"},
        {{}, [&] { server.Add("bios/QXM114.BIN", image.substr(1)); }, "ended early"},
        {{"--fault", "/bios/QXM114.BIN=break:70000"}, [] {}, "broke off"},
        {{"--fault", "/bios/QXM114.BIN=stall:70000"}, [] {}, "stalled"},
        {{"--fault", "/bios/QXM114.BIN=status:404"}, [] {}, "HTTP 404"},
    };
    for (const auto& c : cases) {
        // Each case gets a server with its own faults, and NETWORK.INI follows the new port.
        server.Start(c.faults);
        WriteNetworkIni(vault.path(), server.CatalogUrl());
        ASSERT_EQ(Search(0).Arg(0), "0");
        const std::string cleanVault = nvx::test::FolderSnapshot(vault.path());
        // The served image changes after the search, so the catalog's size and digest still
        // describe the original.
        c.arrange();
        const Message answer = Download();
        EXPECT_EQ(answer.Arg(0), "-1");
        EXPECT_TRUE(Contains(answer.Arg(1), c.reason)) << answer.Arg(1);
        EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), cleanVault);
        EXPECT_TRUE(TempIsEmpty());
        // The original image goes back for the next case.
        server.Add("bios/QXM114.BIN", image);
    }
}

TEST_F(EngineTest, AbortStopsATransferWithinASecond) {
    // A slowed transfer gives the abort time to land mid-download.
    server.Start({"--fault", "/bios/QXM114.BIN=slow:20000"});
    WriteNetworkIni(vault.path(), server.CatalogUrl());
    ASSERT_EQ(Search(0).Arg(0), "0");
    const std::string before = nvx::test::FolderSnapshot(vault.path());
    engine->Handle({"StartDownload", {}});
    // Progress above 1 shows bytes are flowing before Abort is sent.
    events.WaitProgressAbove(1);
    const auto asked = std::chrono::steady_clock::now();
    engine->Handle({"Abort", {}});
    const Message answer = events.WaitFinished(finished_++);
    // Prompt means well under a second; 3 s leaves room for the sanitizers and a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
    EXPECT_EQ(answer, Finished(-2, "Aborted"));
    EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), before);
    EXPECT_TRUE(TempIsEmpty());
    // The engine takes the next action as usual.
    server.Start();
    WriteNetworkIni(vault.path(), server.CatalogUrl());
    // After the abort the same engine answers a normal search with a normal server.
    EXPECT_EQ(Search(0), Finished(0, "QX.M1.14>" + std::to_string(kImageSize)));
}

TEST_F(EngineTest, ACatalogNamingAFileOutsideTheVaultIsRefused) {
    json hostile = json::parse(nvx::test::ReadFile(server.root() / "catalog.json"));
    // Entry 1 is QX.M1.14, the one a search would choose for this machine.
    hostile["packages"][1]["name"] = "..\\..\\x";
    server.Add("catalog.json", hostile.dump());
    // Signed again with the trusted key, so only the name check can refuse it.
    SignFile((server.root() / "catalog.json").string(), server.privateKeyPem());
    const Message answer = Search(0);
    EXPECT_EQ(answer.Arg(0), "-1");
    EXPECT_TRUE(Contains(answer.Arg(1), "outside the Vault's flashbio folder: ..\\..\\x")) << answer.Arg(1);
    // Nothing was written at the place the name points to.
    EXPECT_FALSE(fs::exists(vault.outside() / "x"));
}

TEST_F(EngineTest, ProxyFromTheNetworkSettings) {
    const Proxy refusing(false), forwarding(true);
    WriteNetworkIni(vault.path(), server.CatalogUrl(), refusing.Address());
    const Message refused = Search(0);
    EXPECT_EQ(refused.Arg(0), "-1");
    // The refusing proxy's 403 is reported with the proxy's address.
    EXPECT_TRUE(Contains(refused.Arg(1), "HTTP 403 through the proxy " + refusing.Address()))
        << refused.Arg(1);

    WriteNetworkIni(vault.path(), server.CatalogUrl(), forwarding.Address());
    EXPECT_EQ(Search(0), Finished(0, "QX.M1.14>" + std::to_string(kImageSize)));
    EXPECT_EQ(Download(), Finished(0, ""));
    // The log holds absolute-address GETs for catalog and image, so both went through the proxy.
    EXPECT_TRUE(Contains(forwarding.Log(), "GET " + server.CatalogUrl()));
    EXPECT_TRUE(Contains(forwarding.Log(), "GET " + server.Url("bios/QXM114.BIN")));
}

TEST_F(EngineTest, CertificatesAreChecked) {
    TempDir tls;
    WriteSelfSignedCertificate(tls / "cert.pem", tls / "key.pem");
    server.Start({"--tls", (tls / "cert.pem").string(), (tls / "key.pem").string()});
    // https to the restarted server on its new port; the self-signed certificate must be refused.
    WriteNetworkIni(vault.path(), "https://127.0.0.1:" + std::to_string(server.port()) + "/catalog.json");
    const Message answer = Search(0);
    EXPECT_EQ(answer.Arg(0), "-1");
    EXPECT_TRUE(Contains(answer.Arg(1), "certificate")) << answer.Arg(1);
}

TEST_F(EngineTest, FetchesANewerEngineBelowItsFolder) {
    const std::string program = PatternBytes(5000, 7);
    server.Add("engine/Synapse", program);
    // An engine entry newer than the running 1.0.0 in setup.
    manifest["engine"] = {{"version", "1.1.0"}, {"file", "engine/Synapse"}};
    server.Publish(manifest);
    const Message answer = Search(0);
    // Status 1: a newer engine was fetched; the answer is "<bin folder>><subfolder>".
    ASSERT_EQ(answer.Arg(0), "1") << answer.Arg(1);
    const std::string prefix = bin.path().string() + ">";
    ASSERT_EQ(answer.Arg(1).rfind(prefix, 0), 0u);
    const fs::path copy = bin.path() / answer.Arg(1).substr(prefix.size()) / "Synapse";
    EXPECT_EQ(nvx::test::ReadFile(copy), program);
    // The copy is left executable by its owner.
    EXPECT_TRUE((fs::status(copy).permissions() & fs::perms::owner_exec) != fs::perms::none);

    // The newer engine itself goes on to the search.
    engine.reset();
    // The next engine reads setup afresh, so it runs as 1.1.0 and has no newer engine to fetch.
    setup.engineVersion = "1.1.0";
    EXPECT_EQ(Search(0), Finished(0, "QX.M1.14>" + std::to_string(kImageSize)));

    // A copy that does not match the catalog is not kept.
    setup.engineVersion = "1.0.0";
    engine.reset();
    // The served engine no longer matches the catalog, which still describes the original.
    server.Add("engine/Synapse", program + "!");
    const std::size_t folders = std::distance(fs::directory_iterator(bin.path()), fs::directory_iterator());
    EXPECT_EQ(Search(0).Arg(0), "-1");
    // A refused copy leaves no new folder in bin.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin.path()), fs::directory_iterator()), folders);
}

TEST_F(EngineTest, CommandsOutOfTurn) {
    EXPECT_EQ(Download(), Finished(-1, "Nothing to download: no search has found a package"));
    // A query the engine did not make itself is refused and quoted back.
    EXPECT_EQ(Run({"StartSearch", {"bios please"}}),
              Finished(-1, "The search query is not one this engine made: bios please"));
}

// Freshness: a replayed older catalog, an expired one, and the serial state across engines.
class EngineFreshnessTest : public EngineTest {
protected:
    struct Published {
        std::string catalog, signature;
    };
    // The catalog and signature being served right now, saved for a replay later.
    Published Current() const {
        return {nvx::test::ReadFile(server.root() / "catalog.json"),
                nvx::test::ReadFile(server.root() / "catalog.json.sig")};
    }
    void Serve(const Published& files) const {
        server.Add("catalog.json", files.catalog);
        server.Add("catalog.json.sig", files.signature);
    }
    std::string KeyId() const { return Ed25519KeyId(nvx::test::ReadFile(server.publicKey())); }
    // The highest serial accepted under this key, read from the state folder the server points
    // NVX_UPDATE_STATE at.
    std::uint64_t Recorded() const { return SerialStore(server.stateFolder().string()).Highest(KeyId()); }
    // The next search runs in a fresh engine, as after a restart of the program.
    void RestartEngine() { engine.reset(); }
};

TEST_F(EngineFreshnessTest, AReplayedOlderCatalogIsRefusedAndChangesNothing) {
    const Published older = Current();  // serial 1: offers QX.M1.14
    server.Add("bios/QXM116.BIN", PatternBytes(1000, 5));
    json next = manifest;
    next["packages"].push_back(BiosEntry("QX.M1.16", "bios/QXM116.BIN"));
    server.Publish(next);  // serial 2: offers QX.M1.16
    const Published newer = Current();
    // Serial 2 offers QX.M1.16, 1000 bytes.
    EXPECT_EQ(Search(0), Finished(0, "QX.M1.16>1000"));
    EXPECT_EQ(Download(), Finished(0, ""));
    EXPECT_EQ(Recorded(), 2u);
    const std::string before = nvx::test::FolderSnapshot(vault.path());

    Serve(older);
    // Refused again in a fresh engine, so the refusal comes from the stored serial and not from
    // the engine's memory.
    for (int run = 0; run < 2; ++run) {  // the same once the engine starts again
        const Message answer = Search(0);
        EXPECT_EQ(answer.Arg(0), "-1");
        EXPECT_TRUE(Contains(answer.Arg(1), "older than one already used (serial 1, already used 2)"))
            << answer.Arg(1);
        EXPECT_EQ(Download().Arg(1), "Nothing to download: no search has found a package");
        RestartEngine();
    }
    EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), before);
    EXPECT_TRUE(TempIsEmpty());
    // A refused catalog does not lower the recorded serial.
    EXPECT_EQ(Recorded(), 2u);

    // The newest catalog again (an equal serial) is taken; what it offers the Vault already has.
    Serve(newer);
    // The equal serial is accepted; status 2 because BIOS.INI now names QX.M1.16.
    EXPECT_EQ(Search(0), Finished(2, ""));
    EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), before);
}

TEST_F(EngineFreshnessTest, AnExpiredCatalogIsRefusedWithoutRaisingTheSerial) {
    ASSERT_EQ(Search(0).Arg(0), "0");
    json expired = manifest;
    expired["expires"] = "2020-01-01T00:00:00Z";
    // Republished, so the expired catalog has serial 2.
    server.Publish(expired);
    const Message answer = Search(0);
    EXPECT_EQ(answer.Arg(0), "-1");
    EXPECT_TRUE(Contains(answer.Arg(1), "expired on 2020-01-01T00:00:00Z")) << answer.Arg(1);
    // The serial stays 1: only a catalog that passes is recorded.
    EXPECT_EQ(Recorded(), 1u);
}

TEST_F(EngineFreshnessTest, TheStateSurvivesACrashBetweenCheckAndWrite) {
    ASSERT_EQ(Search(0).Arg(0), "0");
    // A writer killed before its rename leaves only its temporary file: never read, cleared away.
    const fs::path abandoned = server.stateFolder() / (KeyId() + ".serial.tmp.Ab12Cd");
    nvx::test::WriteFile(abandoned, "99");
    RestartEngine();
    EXPECT_EQ(Search(0).Arg(0), "0");
    EXPECT_FALSE(fs::exists(abandoned));
    // The leftover was removed and the recorded serial is still 1.
    EXPECT_EQ(Recorded(), 1u);
    server.Publish(manifest);
    EXPECT_EQ(Search(0).Arg(0), "0");
    // A new publish raises the recorded serial to 2 in the usual way.
    EXPECT_EQ(Recorded(), 2u);
    // The folder is owner-only (0700) and the serial file owner read and write only (0600).
    EXPECT_EQ(fs::status(server.stateFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(server.stateFolder() / (KeyId() + ".serial")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(EngineFreshnessTest, AStateOthersCouldChangeOrThatIsDamagedIsAnError) {
    ASSERT_EQ(Search(0).Arg(0), "0");
    const fs::path serial = server.stateFolder() / (KeyId() + ".serial");
    const struct {
        std::function<void()> arrange, undo;
        const char* reason;
    } cases[] = {
        {[&] { fs::permissions(server.stateFolder(), fs::perms::group_write, fs::perm_options::add); },
         [&] { fs::permissions(server.stateFolder(), fs::perms::group_write, fs::perm_options::remove); },
         "may be changed by another user"},
        {[&] { nvx::test::WriteFile(serial, "seven\n"); }, [&] { nvx::test::WriteFile(serial, "1\n"); },
         "does not hold a serial number"},
        {[&] { fs::permissions(serial, fs::perms::others_write, fs::perm_options::add); },
         [&] { fs::permissions(serial, fs::perms::others_write, fs::perm_options::remove); },
         "may be changed by another user"},
    };
    for (const auto& c : cases) {
        // Each case breaks the state one way and its undo restores it before the next case.
        c.arrange();
        const Message answer = Search(0);
        EXPECT_EQ(answer.Arg(0), "-1");
        EXPECT_TRUE(Contains(answer.Arg(1), "Cannot check that the update catalog is current"))
            << answer.Arg(1);
        EXPECT_TRUE(Contains(answer.Arg(1), c.reason)) << answer.Arg(1);
        c.undo();
    }
    // With every case undone, a search passes again.
    EXPECT_EQ(Search(0).Arg(0), "0");
}

// No downgrade: what the machine runs or the Vault already holds is never offered again, and a
// Vault that changes between search and download is checked once more.
TEST_F(EngineTest, NothingOlderOrEqualToWhatTheMachineHasIsOffered) {
    const struct {
        const char* biosIni;
        const char* runningBios;
        int status;
    } bios[] = {
        {"[BIOS]\r\nNewVersion=QX.M1.14\r\n", "QX.M1.12", 2},
        {"[BIOS]\r\nNewVersion=QX.M1.16\r\n", "QX.M1.12", 2},
        {"[BIOS]\r\n", "QX.M1.14", 2},
        {"[BIOS]\r\n", "QX.M1.20", 2},
        {"[Other]\r\nNewVersion=QX.M1.9\r\n", "QX.M1.12", 0},
        {"[BIOS]\r\n", "", 0},
    };
    for (const auto& c : bios) {
        vault.write("BIOS.INI", c.biosIni);
        setup.machine.biosVersion = c.runningBios;
        // A fresh engine for each row, since the running BIOS version comes from setup.
        engine.reset();
        EXPECT_EQ(Search(0).Arg(0), std::to_string(c.status)) << c.biosIni << " " << c.runningBios;
    }
    // Against diagnostics 4.2: 4.2 is equal and 4.10 newer (10 beats 2), so both give 2; 4.1.9 is
    // older and gets 4.2.
    for (const auto& [installed, status] : {std::pair{"4.2", 2}, {"4.10", 2}, {"4.1.9", 0}}) {
        vault.write("QMDiags.ini", std::string("[Description]\r\nVersion=") + installed + "\r\n");
        EXPECT_EQ(Search(1).Arg(0), std::to_string(status)) << installed;
    }

    // The Vault got the same image in the meantime: nothing is placed.
    vault.write("BIOS.INI", "[BIOS]\r\n");
    ASSERT_EQ(Search(0), Finished(0, "QX.M1.14>" + std::to_string(kImageSize)));
    // The Vault gets the found version after the search, before the download.
    vault.write("BIOS.INI", "[BIOS]\r\nNewVersion=QX.M1.14\r\n");
    const std::string before = nvx::test::FolderSnapshot(vault.path());
    const Message answer = Download();
    EXPECT_EQ(answer.Arg(0), "-1");
    // The download checks the Vault again and refuses a version that is not newer, leaving the
    // Vault as it was.
    EXPECT_TRUE(Contains(answer.Arg(1), "QX.M1.14 is not newer")) << answer.Arg(1);
    EXPECT_EQ(nvx::test::FolderSnapshot(vault.path()), before);
    EXPECT_TRUE(TempIsEmpty());
}
