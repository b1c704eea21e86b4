/*
 * Runs the update engine's actions: checking the signed catalog for a newer engine or package,
 * then downloading and staging what a search found. Handle maps each command message to an action,
 * and Start runs one action at a time on worker_. An action ends through Finish, either called
 * directly or reached via a thrown ActionFailure that Start catches. Search stores its result in
 * found_ for a later Download, and proxy_ holds the most recently read proxy. abort_ is shared
 * with the transfers through TransferOptions and is polled by ThrowIfAborted. Finish statuses: 0
 * found or staged, 1 newer engine fetched, 2 nothing newer, -1 failure, -2 aborted.
 */
#include "nvx/synapse/Engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "nvx/files/ReplaceFile.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/platform/Settings.h"
#include "nvx/qmvault/QMVault.h"
#include "nvx/synapse/Ed25519.h"
#include "nvx/synapse/HashingFileWriter.h"
#include "nvx/synapse/IniEdit.h"
#include "nvx/synapse/InstalledVersions.h"
#include "nvx/synapse/PackageArchive.h"
#include "nvx/synapse/PrivateFolder.h"
#include "nvx/synapse/SerialStore.h"
#include "nvx/synapse/StagingFolder.h"
#include "nvx/synapse/StaleDownloads.h"
#include "nvx/synapse/UpdateServerSettings.h"
#include "nvx/synapse/UtcTime.h"
#include "nvx/synapse/VaultFiles.h"
#include "nvx/synapse/VersionOrder.h"

namespace nvx::synapse {
namespace {

// StartSearch accepts only queries of the form MakeQuery builds, e.g. "package-type=3" searches
// for type 3.
constexpr const char* kQueryPrefix = "package-type=";
// The signature file is only 64 bytes when well formed, so its fetch is capped at this small size.
constexpr std::uint64_t kMaxSignatureBytes = 1024;

// Keeps a private folder locked while the engine works in it (so that the sweep of another start
// leaves it alone), and removes it when the action fails or is aborted before it is handed on.
class FolderGuard {
public:
    explicit FolderGuard(std::string path) : path_(std::move(path)), lock_(path_) {}
    ~FolderGuard() {
        if (!path_.empty())
            RemoveFolderTree(path_);
    }
    // False means the lock could not be taken. Callers then treat the folder as unusable or
    // removed.
    bool locked() const { return lock_.held(); }
    // Clearing the path makes the destructor keep the folder. Call it only once the folder is
    // complete and handed on.
    void Release() { path_.clear(); }

private:
    // path_ must be declared before lock_, because lock_ is built from path_. Members are
    // destroyed after the destructor body runs, so the folder is removed while the lock is still
    // held.
    std::string path_;
    FolderLock lock_;
};

std::optional<std::int32_t> ParseType(std::string_view text) {
    std::int32_t value = 0;
    // The whole text must be a decimal int32: "7" gives 7, while "7a" or "" gives nullopt.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

Engine::Engine(EngineSetup setup, Emit emit) : setup_(std::move(setup)), emit_(std::move(emit)) {}

Engine::~Engine() {
    // Joining here means the worker, which captures this, never outlives the engine.
    Shutdown();
}

void Engine::Shutdown() {
    // abort_ is set before the join, so a running transfer or ThrowIfAborted check stops the
    // action instead of the join waiting for it to end.
    abort_ = true;
    if (worker_.joinable())
        worker_.join();
}

void Engine::Handle(const Message& command) {
    if (command.verb == "Init")
        return;  // the local address plays no part here
    if (command.verb == "MakeQuery") {
        emit_({"query", {kQueryPrefix + command.Arg(0)}});
        return;
    }
    if (command.verb == "StartSearch") {
        const std::string& query = command.Arg(0);
        // rfind at position 0 is a starts-with test.
        const auto type = query.rfind(kQueryPrefix, 0) == 0
                              ? ParseType(std::string_view(query).substr(std::strlen(kQueryPrefix)))
                              : std::nullopt;
        if (type) {
            Start([this, t = *type] { Search(t); });
        } else {
            // An unusable query still goes through Start, so the caller gets a "finished" event
            // with status -1 like any failed action.
            Start([query] {
                throw ActionFailure{-1, "The search query is not one this engine made: " + query};
            });
        }
        return;
    }
    if (command.verb == "StartDownload") {
        Start([this] { Download(); });
        return;
    }
    if (command.verb == "Abort") {
        // An Abort while idle is ignored, and Start clears abort_ again for each new action
        // anyway.
        if (busy_)
            abort_ = true;
        return;
    }
    emit_({"error", {"Unknown command " + command.verb}});
}

void Engine::Start(std::function<void()> action) {
    // A second action is refused with an error event while the first keeps running.
    if (busy_) {
        emit_({"error", {"An action is already running"}});
        return;
    }
    // A worker that has already called Finish may still be joinable. Assigning over a joinable
    // std::thread would call std::terminate.
    if (worker_.joinable())
        worker_.join();
    busy_ = true;
    abort_ = false;
    // Resetting the last percent makes sure the new action's first Progress call is always
    // emitted.
    lastPercent_ = -1;
    worker_ = std::thread([this, action = std::move(action)] {
        try {
            action();
        } catch (const ActionFailure& failure) {
            Finish(failure.status, failure.text);
        } catch (const std::exception& error) {
            Finish(-1, std::string("The engine failed: ") + error.what());
        }
    });
}

void Engine::Finish(int status, const std::string& text) {
    busy_ = false;  // before the event, so the next command finds the engine free
    emit_({"finished", {std::to_string(status), text}});
}

void Engine::Progress(int percent) {
    // Repeated percentages are dropped, so frequent byte callbacks produce at most one event per
    // change.
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    emit_({"progress", {std::to_string(percent)}});
}

void Engine::ThrowIfAborted() const {
    if (abort_)
        throw ActionFailure{-2, "Aborted"};
}

TransferOptions Engine::Options(std::function<void(std::uint64_t)> progress) const {
    TransferOptions options;
    options.proxy = proxy_;
    // The transfer reads abort_ through this pointer, so an Abort can stop a fetch in the middle.
    options.abort = &abort_;
    options.progress = std::move(progress);
    options.stallSeconds = setup_.stallSeconds;
    return options;
}

std::string Engine::FetchSmall(const std::string& url, std::uint64_t maxBytes, int fromPercent,
                               int toPercent) {
    std::string body;
    // The body's size is unknown, so progress stays at fromPercent until the fetch completes, and
    // Progress drops the repeats.
    const auto result = Fetch(url, Options([&](std::uint64_t) { Progress(fromPercent); }), maxBytes,
                              [&](std::string_view piece, std::string&) {
                                  body.append(piece);
                                  return true;
                              });
    // Abort is checked first so it keeps status -2, then the size cap, then any other failure.
    if (result.outcome == TransferOutcome::Aborted)
        throw ActionFailure{-2, "Aborted"};
    if (result.tooLarge)
        throw ActionFailure{-1, "The update server's file " + url + " is larger than the " +
                                    std::to_string(maxBytes) + " bytes such a file may have"};
    if (result.outcome == TransferOutcome::Failed)
        throw ActionFailure{-1, result.error};
    Progress(toPercent);
    return body;
}

void Engine::DownloadToFile(const std::string& url, const CatalogFile& file, const std::string& path,
                            int fromPercent, int toPercent) {
    // O_EXCL fails if the path already exists, so the download never goes into a file someone else
    // created. The new file is readable only by its owner.
    nvx::files::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd)
        throw ActionFailure{-1, "Cannot store the download: " + path + ": " + std::strerror(errno)};
    std::uint64_t received = 0;
    std::string digest;
    TransferResult result;
    {
        HashingFileWriter writer(fd.get());
        const auto progress = [&](std::uint64_t now) {
            // With file.size 1000, now 500 and a band of 0 to 95, part is 0.5 and progress is 47.
            // A size of 0 gives part 1.0, which is toPercent.
            const double part = file.size ? static_cast<double>(now) / static_cast<double>(file.size) : 1.0;
            Progress(fromPercent + static_cast<int>((toPercent - fromPercent) * std::min(part, 1.0)));
        };
        // The catalog's declared size is the transfer cap, so a larger body is not written beyond
        // it.
        result = Fetch(url, Options(progress), file.size, [&](std::string_view piece, std::string& failure) {
            received += piece.size();
            if (writer.Write(piece))
                return true;
            failure = "Cannot store the download: " + path + ": " + std::strerror(writer.Error());
            return false;
        });
        // Finish runs on failure too; it hashes what was buffered and stops the thread.
        digest = writer.Finish();
    }
    const bool closed = fd.Close() == 0;
    std::string failure;
    int status = -1;
    // The first matching case wins, and only an abort gives status -2.
    if (result.outcome == TransferOutcome::Aborted) {
        status = -2;
        failure = "Aborted";
    } else if (result.outcome == TransferOutcome::Failed) {
        failure = result.error;
    } else if (!closed) {
        failure = "Cannot store the download: " + path;
    } else if (received != file.size) {
        failure = "The download of " + url + " ended early: " + std::to_string(received) + " of " +
                  std::to_string(file.size) + " bytes";
    } else if (digest != file.sha256) {
        failure = "The download of " + url + " does not match the signed catalog's SHA-256";
    }
    if (!failure.empty()) {
        ::unlink(path.c_str());
        throw ActionFailure{status, failure};
    }
}

void Engine::Search(std::int32_t type) {
    Progress(0);
    // Cleared first, so a failed search leaves nothing for Download.
    found_.reset();
    if (!waVault_is_present())
        throw ActionFailure{-1, "The Vault is not present"};
    const UpdateServerSettings settings = ReadUpdateServerSettings();
    proxy_ = settings.proxy;
    if (settings.catalogUrl.empty())
        throw ActionFailure{-1,
                            "No update server is set: NETWORK.INI in the Vault has no MASTER_CATALOG_URL"};
    const auto signatureUrl = WithPathSuffix(settings.catalogUrl, ".sig");
    // A nullopt from WithPathSuffix is reported as an address that is not http or https.
    if (!signatureUrl)
        throw ActionFailure{
            -1, "The update server address is not an http or https address: " + settings.catalogUrl};

    const std::string keyPath = nvx::platform::LoadSettings().updateKey;
    std::ifstream keyFile(keyPath, std::ios::binary);
    // An unreadable key file gives empty text, the same as an empty file, and both are rejected.
    const std::string keyPem((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
    if (keyPem.empty())
        throw ActionFailure{-1, "No trusted update key: cannot read " + keyPath};

    // The progress bands are 0–40 for the catalog, 40–50 for the signature and 50–100 for an
    // engine download.
    const std::string catalogText = FetchSmall(settings.catalogUrl, kMaxCatalogBytes, 0, 40);
    std::string signature;
    try {
        signature = FetchSmall(*signatureUrl, kMaxSignatureBytes, 40, 50);
    } catch (const ActionFailure& failure) {
        // Aborts pass through with status -2; other fetch failures are reported as an untrusted
        // catalog.
        if (failure.status == -2)
            throw;
        throw ActionFailure{
            -1, "The update catalog is not trusted: its signature cannot be fetched (" + failure.text + ")"};
    }
    std::string reason;
    // The exact fetched bytes are checked before parsing, so ParseCatalog only sees signed text.
    if (!VerifyEd25519(keyPem, catalogText, signature, reason))
        throw ActionFailure{-1, "The update catalog is not trusted: " + reason};
    Catalog catalog;
    try {
        catalog = ParseCatalog(catalogText);
    } catch (const CatalogError& error) {
        throw ActionFailure{-1, error.what()};
    }
    // This runs after the signature check, so expiry and serial come from signed content.
    CheckFreshness(catalog, keyPem);
    ThrowIfAborted();

    // A newer engine takes precedence over any package. It finishes with status 1 and
    // "engineFolder>newFolderName".
    if (catalog.engine && CompareVersions(catalog.engine->version, setup_.engineVersion) > 0) {
        const auto url = ResolveUrl(settings.catalogUrl, catalog.engine->file);
        if (!url)
            throw ActionFailure{
                -1, "The catalog's engine entry has an unusable address: " + catalog.engine->file};
        const std::string folder = FetchEngine(*catalog.engine, *url);
        Progress(100);
        Finish(1, setup_.engineFolder + ">" + folder);
        return;
    }

    const Package* package = NewestPackageFor(catalog, type, setup_.machine);
    Progress(100);
    // Status 2 means no package exists for this machine, or it is not newer than every installed
    // version.
    if (!package || !IsNewerThanAll(package->version, InstalledVersions(type, setup_.machine))) {
        Finish(2, "");
        return;
    }
    const auto url = ResolveUrl(settings.catalogUrl, package->file);
    if (!url)
        throw ActionFailure{-1, "The catalog's package has an unusable address: " + package->file};
    found_ = Found{*package, *url};
    // found_ keeps the package and its resolved URL for Download, and the answer is
    // "version>size".
    Finish(0, package->version + ">" + std::to_string(package->size));
}

void Engine::CheckFreshness(const Catalog& catalog, const std::string& keyPem) const {
    // Expiry is compared with the current time in seconds, and the exact expiry second already
    // counts as expired.
    if (catalog.expires <= static_cast<std::int64_t>(std::time(nullptr)))
        throw ActionFailure{-1, "The update catalog expired on " + FormatUtcTime(catalog.expires) +
                                    ": the update server offers no current catalog"};
    Admission admission;
    try {
        // Serials are admitted per key identifier. A refusal reports the highest serial already
        // used under that key.
        admission = SerialStore(nvx::platform::LoadSettings().updateState)
                        .Admit(Ed25519KeyId(keyPem), catalog.serial);
    } catch (const SerialStoreError& error) {
        throw ActionFailure{-1,
                            std::string("Cannot check that the update catalog is current: ") + error.what()};
    }
    if (!admission.admitted)
        throw ActionFailure{-1, "The update catalog is older than one already used (serial " +
                                    std::to_string(catalog.serial) + ", already used " +
                                    std::to_string(admission.highest) +
                                    "): an old catalog is being served again"};
}

void Engine::RefuseDowngrade(const Package& package) const {
    const auto installed = InstalledVersions(package.type, setup_.machine);
    if (!IsNewerThanAll(package.version, installed))
        throw ActionFailure{
            -1, "Version " + package.version + " is not newer than the version this machine already has"};
}

std::string Engine::FetchEngine(const EngineRelease& release, const std::string& url) {
    const auto folder = MakePrivateFolder(setup_.engineFolder, "synapse-update.");
    if (!folder)
        throw ActionFailure{-1,
                            "Cannot fetch the newer engine: no folder can be made in " + setup_.engineFolder};
    FolderGuard guard(*folder);
    if (!guard.locked())
        throw ActionFailure{-1, "Cannot fetch the newer engine: " + *folder + " was removed"};
    // The program is downloaded under a .part name, then made executable and renamed. "Synapse"
    // only ever appears as a complete, verified file.
    const std::string part = *folder + "/Synapse.part", program = *folder + "/Synapse";
    DownloadToFile(url, release, part, 50, 100);
    if (::chmod(part.c_str(), 0755) != 0 || ::rename(part.c_str(), program.c_str()) != 0)
        throw ActionFailure{-1, "Cannot store the newer engine in " + *folder + ": " + std::strerror(errno)};
    // Released only after the rename succeeds, so any throw before this removes the folder.
    guard.Release();
    // Only the folder's last path component is returned; Search puts engineFolder in front of it
    // in the answer.
    return std::filesystem::path(*folder).filename().string();
}

void Engine::Download() {
    Progress(0);
    if (!found_)
        throw ActionFailure{-1, "Nothing to download: no search has found a package"};
    // The proxy is read again because settings may have changed since the search.
    proxy_ = ReadUpdateServerSettings().proxy;
    const Found found = *found_;
    switch (found.package.type) {
        case kBiosPackage:
            DownloadBiosImage(found);
            return;
        case kDiagnosticsPackage:
            DownloadDiagnosticsPackage(found);
            return;
        default:
            throw ActionFailure{
                -1, "This engine cannot install packages of type " + std::to_string(found.package.type)};
    }
}

void Engine::DownloadBiosImage(const Found& found) {
    if (!VaultFolderExists("flashbio"))
        throw ActionFailure{-1, "The Vault has no flashbio folder for the BIOS image"};
    PlaceBiosImage(found);
    Progress(100);
    Finish(0, "");  // after the private folder is gone
}

void Engine::PlaceBiosImage(const Found& found) {
    const Package& package = found.package;
    RefuseDowngrade(package);  // the Vault may have changed since the search
    const auto folder = MakePrivateFolder(setup_.tempFolder, kBiosPrefix);
    if (!folder)
        throw ActionFailure{-1, "Cannot make a private folder in " + setup_.tempFolder};
    FolderGuard guard(*folder);
    if (!guard.locked())
        throw ActionFailure{-1, "Cannot use the private folder " + *folder};
    const std::string image = *folder + "/image";
    DownloadToFile(found.url, package, image, 0, 95);
    ThrowIfAborted();

    const std::string vaultName = "flashbio\\" + package.name;
    // This is recorded before the copy, so a failed BIOS.INI write only deletes an image this call
    // newly added.
    const bool existed = VaultFileExists(vaultName);
    if (const auto placed = CopyIntoVault(image, vaultName); !placed)
        throw ActionFailure{
            -1, "Cannot place the BIOS image in the Vault: " + std::string(std::strerror(placed.code))};
    // A missing BIOS.INI is edited as empty text. NewVersion is set with "BIOS" passed as the
    // section argument.
    const std::string ini = ReadVaultFile("BIOS.INI").value_or(std::string());
    if (const auto written =
            WriteVaultFile("BIOS.INI", SetKeyInAnySection(ini, "NewVersion", package.version, "BIOS"));
        !written) {
        if (!existed)
            waVault_delete(vaultName.c_str());
        throw ActionFailure{-1, "Cannot record the new BIOS version in BIOS.INI: " +
                                    std::string(std::strerror(written.code))};
    }
}

void Engine::DownloadDiagnosticsPackage(const Found& found) {
    // The answer is split at its first space into program and arguments, and the arguments into
    // words where '"' groups and '>' redirects: neither path may hold what would change that.
    const auto unsafe = [](const std::string& path, const char* bad) {
        return path.find_first_of(bad) != std::string::npos;
    };
    // The installer path may not contain a space, because the answer is split at its first space.
    // The folder may contain spaces, since it is quoted below.
    if (unsafe(setup_.installerPath, " \"><"))
        throw ActionFailure{
            -1, "The installer's path cannot be named on a command line: " + setup_.installerPath};
    const auto folder = MakePrivateFolder(setup_.tempFolder, kStagingPrefix);
    if (!folder)
        throw ActionFailure{-1, "Cannot make a private folder in " + setup_.tempFolder};
    FolderGuard guard(*folder);
    if (!guard.locked())
        throw ActionFailure{-1, "Cannot use the private folder " + *folder};
    if (unsafe(*folder, "\"><"))
        throw ActionFailure{-1, "The staging folder cannot be named on a command line: " + *folder};

    RefuseDowngrade(found.package);  // the Vault may have changed since the search
    const std::string archivePath = *folder + "/" + kStagedArchive;
    DownloadToFile(found.url, found.package, archivePath, 0, 95);
    ThrowIfAborted();
    try {
        // The archive is inspected before install.json is written, so a refused package never
        // looks staged.
        InspectPackage(archivePath);
    } catch (const PackageError& error) {
        throw ActionFailure{-1, std::string("The package is refused: ") + error.what()};
    }
    const nlohmann::json install = {{"version", found.package.version}, {"sha256", found.package.sha256}};
    // Whole or not at all: a staging folder with install.json waits for its installer.
    const std::string manifest = *folder + "/" + kStagedManifest;
    // The manifest is written last, and the guard is released only after that succeeds.
    if (nvx::files::ReplaceFile(manifest, install.dump(), 0600) != 0)
        throw ActionFailure{-1, "Cannot stage the package in " + *folder};
    guard.Release();
    Progress(100);
    // The folder is quoted only when it has a space: /tmp/a b becomes "/tmp/a b".
    const std::string argument = folder->find(' ') == std::string::npos ? *folder : "\"" + *folder + "\"";
    Finish(0, setup_.installerPath + " " + argument);
}

}  // namespace nvx::synapse
