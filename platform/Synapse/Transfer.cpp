/*
 * Downloads over HTTP(S) with libcurl, streaming the body into a caller's sink. The callbacks
 * share one Call record with Fetch, which holds the size cap, the byte count and any failure, and
 * Fetch turns curl's result and that record into an outcome and a message. The size cap, abort
 * flag and progress callback are enforced in the body and progress callbacks, and exceptions are
 * caught there rather than crossing libcurl. ResolveUrl and WithPathSuffix build URLs with curl's
 * URL API and accept only http and https.
 */
#include "nvx/synapse/Transfer.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

namespace nvx::synapse {
namespace {

constexpr long kBufferSize = 512 * 1024;

// call_once runs curl_global_init exactly once per process, even when several threads call Fetch.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// Copies the part into a std::string and frees curl's copy. A part the URL lacks gives nullopt.
std::optional<std::string> Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
        return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

bool IsWebScheme(CURLU* url) {
    const auto scheme = Part(url, CURLUPART_SCHEME);
    return scheme && (*scheme == "http" || *scheme == "https");
}

struct Call {
    const TransferOptions* options;
    const BodySink* sink;
    std::uint64_t maxBytes;
    // The count is raised before the sink is called, so it includes a chunk the sink then refuses.
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool headerBlockEnded = false;  // the last header line was the blank one that ends a block
    // Filled by the sink when it returns false, and used as the message when curl then reports a
    // write error.
    std::string sinkFailure;
    // What a callback threw: nothing may unwind through libcurl, so the callback keeps it, ends
    // the transfer, and Fetch reports it.
    std::exception_ptr thrown;
};

// The text of what a callback threw.
std::string Reason(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown failure";
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* call = static_cast<Call*>(user);
    const size_t length = size * count;
    // For example, with maxBytes 100, 90 received and a 20-byte chunk, the total of 110 exceeds
    // the cap. Returning 0 makes curl fail with a write error, and Fetch checks tooLarge first so
    // the message is about size.
    if (call->received + length > call->maxBytes) {
        call->tooLarge = true;
        return 0;
    }
    call->received += length;
    try {
        if (!(*call->sink)(std::string_view(data, length), call->sinkFailure))
            return 0;
    } catch (...) {
        call->thrown = std::current_exception();
        return 0;  // not the length: curl ends the transfer with a write error
    }
    return length;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
    const std::string_view line(data, size * count);
    // Every header line overwrites the flag, so it is true only when the last line seen was the
    // blank one.
    static_cast<Call*>(user)->headerBlockEnded = line == "\r\n" || line == "\n";
    return line.size();
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    auto* call = static_cast<Call*>(user);
    // A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. A throw kept from OnBody
    // also ends the transfer here.
    if (call->thrown || (call->options->abort && call->options->abort->load()))
        return 1;
    try {
        if (call->options->progress)
            call->options->progress(call->received);
    } catch (...) {
        call->thrown = std::current_exception();
        return 1;
    }
    return 0;
}

std::string ProxyNote(const TransferOptions& options) {
    return options.proxy.empty() ? std::string() : " through the proxy " + options.proxy;
}

}  // namespace

TransferResult Fetch(const std::string& url, const TransferOptions& options, std::uint64_t maxBytes,
                     const BodySink& sink) {
    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return {TransferOutcome::Failed, "The transfer library cannot start"};
    CURL* curl = handle.get();
    // call lives on this stack frame for all of curl_easy_perform, which is the only time the
    // callbacks use its address.
    Call call{&options, &sink, maxBytes};
    // curl writes a text into this buffer only on failure, so it stays empty otherwise and the
    // code falls back to curl_easy_strerror.
    char errorBuffer[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Restricting both the first request and redirects to http and https means a redirect to
    // another scheme fails. At most 5 redirects are followed.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // An HTTP status of 400 or above becomes CURLE_HTTP_RETURNED_ERROR instead of a body passed to
    // the sink.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Stops libcurl from using signals, which the process may be blocking or handling.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // The transfer times out when fewer than 1 byte per second arrives for stallSeconds in a row.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    // Lets curl refuse at once when the server announces a larger size. OnBody still caps bodies
    // sent without a length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Synapse");
    // The Vault's setting is the only proxy: an empty text also turns off the environment's.
    if (options.proxy.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    } else {
        const bool hasScheme = options.proxy.find("://") != std::string::npos;
        curl_easy_setopt(curl, CURLOPT_PROXY,
                         (hasScheme ? options.proxy : "http://" + options.proxy).c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, 80L);  // when the setting names no port
    }
    // An empty no-proxy list means every host goes through the configured proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &call);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &call);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &call);

    const CURLcode code = curl_easy_perform(curl);
    // This is checked first, because a callback's throw surfaces from curl as a write error or an
    // abort.
    if (call.thrown)
        return {TransferOutcome::Failed, "The transfer of " + url + " was stopped: " + Reason(call.thrown)};
    if (code == CURLE_OK) {
        // A last progress report with the full byte count.
        if (options.progress)
            options.progress(call.received);
        return {TransferOutcome::Done, {}};
    }
    // An abort counts as Aborted only when the flag is set. Other callback stops were already
    // handled above.
    if (code == CURLE_ABORTED_BY_CALLBACK && options.abort && options.abort->load())
        return {TransferOutcome::Aborted, "Aborted"};

    const std::string detail = *errorBuffer ? errorBuffer : curl_easy_strerror(code);
    std::string text;
    // The order matters: OnBody's size refusal also shows up as CURLE_WRITE_ERROR, so size is
    // tested before the sink failure.
    if (call.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        text = "The download of " + url + " is larger than the catalog says";
    } else if (code == CURLE_OUT_OF_MEMORY && !call.headerBlockEnded && call.received == 0) {
        // curl gives this code, and "Out of memory", for a header line longer than its buffer.
        text = "The update server sent a header line longer than " + std::to_string(CURL_MAX_HTTP_HEADER) +
               " bytes, the most a transfer accepts" + ProxyNote(options) + ", for " + url;
    } else if (code == CURLE_WRITE_ERROR && !call.sinkFailure.empty()) {
        text = call.sinkFailure;
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        // The status of the last response, after any redirects.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        text =
            "The update server answered HTTP " + std::to_string(status) + ProxyNote(options) + " for " + url;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        text = "The transfer of " + url + " stalled" + ProxyNote(options) + ": " + detail;
    } else if (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING) {
        text = "The transfer of " + url + " broke off" + ProxyNote(options) + ": " + detail;
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_COULDNT_RESOLVE_PROXY) {
        text = "Cannot reach the update server" + ProxyNote(options) + ": " + detail;
    } else {
        text = "The transfer of " + url + " failed" + ProxyNote(options) + ": " + detail;
    }
    // The third field tells the caller that the failure was the size limit.
    return {TransferOutcome::Failed, text, call.tooLarge || code == CURLE_FILESIZE_EXCEEDED};
}

std::optional<std::string> ResolveUrl(const std::string& base, const std::string& reference) {
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        !IsWebScheme(url.get()))
        return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK || !IsWebScheme(url.get()))
        return std::nullopt;
    return Part(url.get(), CURLUPART_URL);
}

std::optional<std::string> WithPathSuffix(const std::string& address, const std::string& suffix) {
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK ||
        !IsWebScheme(url.get()))
        return std::nullopt;
    const auto path = Part(url.get(), CURLUPART_PATH);
    if (!path || curl_url_set(url.get(), CURLUPART_PATH, (*path + suffix).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return Part(url.get(), CURLUPART_URL);
}

}  // namespace nvx::synapse
