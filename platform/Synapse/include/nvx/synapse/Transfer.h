#pragma once
// HTTP and HTTPS transfers with libcurl: certificate checks on, only http and https (redirects
// included), the proxy from the Vault's network settings and nothing from the environment, a
// stall limit, progress, and an abort flag that stops a transfer within a second.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nvx::synapse {

struct TransferOptions {
    std::string proxy;  // "host" or "host:port" (port 80 by default); empty: none
    const std::atomic<bool>* abort = nullptr;
    std::function<void(std::uint64_t received)> progress;
    long stallSeconds = 60;  // no byte for this long ends the transfer
};

enum class TransferOutcome { Done, Aborted, Failed };

struct TransferResult {
    TransferOutcome outcome = TransferOutcome::Failed;
    std::string error;      // what went wrong, for the user
    bool tooLarge = false;  // the body was longer than allowed
};

// Receives the body piece by piece; returning false stops the transfer (a local write failure,
// described by `failure`).
using BodySink = std::function<bool(std::string_view piece, std::string& failure)>;

// Fetches `url`; a body longer than maxBytes is a failure.
TransferResult Fetch(const std::string& url, const TransferOptions& options, std::uint64_t maxBytes,
                     const BodySink& sink);

// The absolute address of `reference` read relative to `base` (as a browser resolves a link);
// nullopt when either is unusable or the result is not http or https.
std::optional<std::string> ResolveUrl(const std::string& base, const std::string& reference);

// The address with `suffix` added to its path ("…/catalog.json" -> "…/catalog.json.sig").
std::optional<std::string> WithPathSuffix(const std::string& url, const std::string& suffix);

}  // namespace nvx::synapse
