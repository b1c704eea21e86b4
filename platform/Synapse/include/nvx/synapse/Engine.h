#pragma once
// The search-and-download engine: the actions behind the commands of the line protocol. An action
// runs on a worker thread, so the command reader stays free to take "Abort" while a transfer
// runs; every action ends with exactly one "finished" event.
//
// finished statuses: 0 success ("version>size" for a search; the installer command line, or empty
// text for a BIOS image, for a download), 1 a newer engine was fetched ("folder>sub-folder"),
// 2 nothing for this machine, -1 an error (its text), -2 aborted.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "nvx/synapse/Catalog.h"
#include "nvx/synapse/MachineIdentity.h"
#include "nvx/synapse/Protocol.h"
#include "nvx/synapse/Transfer.h"

namespace nvx::synapse {

struct EngineSetup {
    MachineIdentity machine;
    std::string engineFolder;   // the folder of the running engine; fetched engines go below it
    std::string engineVersion;  // the running engine's own version
    std::string installerPath;  // the package installer, named in the download's answer
    std::string tempFolder;     // where downloads are staged (private sub-folders)
    long stallSeconds = 60;
};

class Engine {
public:
    using Emit = std::function<void(const Message&)>;

    Engine(EngineSetup setup, Emit emit);
    ~Engine();  // aborts a running action and waits for it
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One command from the wrapper.
    void Handle(const Message& command);
    // Stops a running action (it still answers "finished") and waits for it.
    void Shutdown();

private:
    struct Found {
        Package package;
        std::string url;  // absolute address of its file
    };
    struct ActionFailure {
        int status;
        std::string text;
    };

    void Start(std::function<void()> action);
    void Search(std::int32_t type);
    void Download();
    void DownloadBiosImage(const Found& found);
    void PlaceBiosImage(const Found& found);
    void DownloadDiagnosticsPackage(const Found& found);
    // Refuses an expired catalog, and one older than the newest this machine has used.
    void CheckFreshness(const Catalog& catalog, const std::string& keyPem) const;
    // Refuses a package that is not newer than what the machine already has.
    void RefuseDowngrade(const Package& package) const;
    std::string FetchEngine(const EngineRelease& release, const std::string& url);
    std::string FetchSmall(const std::string& url, std::uint64_t maxBytes, int fromPercent, int toPercent);
    void DownloadToFile(const std::string& url, const CatalogFile& file, const std::string& path,
                        int fromPercent, int toPercent);
    TransferOptions Options(std::function<void(std::uint64_t)> progress) const;
    void Progress(int percent);
    void ThrowIfAborted() const;
    void Finish(int status, const std::string& text);

    EngineSetup setup_;
    Emit emit_;
    std::string proxy_;
    std::optional<Found> found_;  // the package of the last successful search
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> abort_{false};
    int lastPercent_ = -1;
};

}  // namespace nvx::synapse
