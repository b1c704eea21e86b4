#include "nvx/smtp/SMTPSession.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "nvx/smtp/MailMessage.h"
#include "nvx/system/EventPump.h"

namespace nvx::smtp {

// One curl call: what it uploads and what it learnt. `offset` is read by the caller's thread
// for progress while the worker's curl call advances it.
struct SMTPSession::Transfer {
    std::string payload;  // what Send uploads; empty for the commands of Connect and Disconnect
    std::atomic<size_t> offset = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string refusal;                    // the server's last refusing reply line, for the user to read why
    std::atomic<bool>* aborting = nullptr;  // the session's cancel, which ends the curl call
    // A callback that failed (nothing may unwind through libcurl) ended the call.
    std::atomic<bool> callbackFailed = false;
};

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(20);
// How long a relay that already holds the message may take to answer QUIT (curl may wait once
// more when it closes after a QUIT that went unanswered): the mail is sent either way, so the
// user is not kept waiting for a polite goodbye.
constexpr std::chrono::seconds kQuitWait(1);
// One progress scale for the whole session: the connection takes its first tenth, the message
// the rest, so a bar driven by it only moves forward.
constexpr std::int32_t kConnectedProgress = 10;

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// A non-zero answer makes curl give up: how a cancel (or a failed callback) reaches a call that
// has no socket yet. Its data is the session's own flag, which outlives every call (curl's
// clean-up may still report progress).
int StopWhenAborted(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// The server's replies reach curl's debug hook as "header" data, one or more lines at a time.
// The last refusal (4xx, 5xx) is kept: curl's QUIT after it would otherwise hide it.
int KeepRefusal(CURL*, curl_infotype type, char* data, size_t size, void* user) noexcept {
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* transfer = static_cast<SMTPSession::Transfer*>(user);
    try {
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (const auto lastBreak = line.find_last_of("\r\n"); lastBreak != std::string::npos)
            line.erase(0, lastBreak + 1);
        if (!line.empty() && (line[0] == '4' || line[0] == '5'))
            transfer->refusal = line;
    } catch (...) {
        // Out of memory keeping the line: the call is ended at its next progress report.
        transfer->callbackFailed = true;
        *transfer->aborting = true;
    }
    return 0;  // the debug hook's answer is not looked at
}

size_t ReadPayload(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<SMTPSession::Transfer*>(user);
    const size_t offset = transfer->offset;
    const size_t n = std::min(size * count, transfer->payload.size() - offset);
    std::copy_n(transfer->payload.data() + offset, n, buffer);
    transfer->offset = offset + n;
    return n;
}

// curl opens and closes the connection's socket through these, so the session always knows it:
// a cancel must be able to cut the connection before curl's own clean-up talks on it.
curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    const curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
    static_cast<std::atomic<int>*>(user)->store(socket);
    return socket;
}

int CloseSocket(void* user, curl_socket_t socket) {
    int open = socket;
    static_cast<std::atomic<int>*>(user)->compare_exchange_strong(open, -1);
    return ::close(socket);
}

std::chrono::seconds DefaultTimeout() {
    if (const char* text = std::getenv("NVX_SMTP_TIMEOUT")) {
        const long seconds = std::strtol(text, nullptr, 10);
        if (seconds > 0)
            return std::chrono::seconds(seconds);
    }
    return std::chrono::seconds(60);
}

std::string NewMessageId() {
    std::random_device seed;
    char host[256] = "localhost";
    gethostname(host, sizeof host - 1);
    return std::to_string(std::time(nullptr)) + "." + std::to_string(seed()) + std::to_string(seed()) + "@" +
           host;
}

bool IsPlainHostText(const std::string& text) {
    return !text.empty() && text.find_first_of("/@?#[] \t\r\n\\") == std::string::npos;
}

}  // namespace

SMTPSession::SMTPSession() : responseTimeout_(DefaultTimeout()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// No QUIT from a destructor: it may not wait on the network or turn the event pump.
SMTPSession::~SMTPSession() {
    Abort();
}

void SMTPSession::Fail(std::int32_t number, std::string text, std::string detail) {
    errorNumber_ = number;
    errorText_ = std::move(text);
    errorDetail_ = std::move(detail);
}

bool SMTPSession::Connect(const std::string& server, const std::string& localAddress,
                          const std::string& port) {
    Disconnect();
    wasCancelled_ = false;
    std::string host = server;
    std::string portText = port;
    if (const auto colon = server.rfind(':'); colon != std::string::npos) {
        host = server.substr(0, colon);
        portText = server.substr(colon + 1);
    }
    if (!IsPlainHostText(host)) {
        Fail(1, "Invalid server name",
             "The SMTP server name \"" + server + "\" is not a host name or address.");
        return false;
    }
    if (portText.empty() || portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(), ::isdigit) || std::stoi(portText) < 1 ||
        std::stoi(portText) > 65535) {
        Fail(1, "Invalid port", "The SMTP port \"" + portText + "\" is not a number from 1 to 65535.");
        return false;
    }
    if (!localAddress.empty() && !IsPlainHostText(localAddress)) {
        Fail(1, "Invalid local address", "The local address \"" + localAddress + "\" is not an address.");
        return false;
    }
    url_ = "smtp://" + host + ":" + portText;
    localInterface_ = localAddress.empty() ? std::string() : "host!" + localAddress;

    curl_ = curl_easy_init();
    if (!curl_) {
        Fail(1, "Out of memory", "The SMTP connection could not be prepared.");
        return false;
    }
    curl_easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(curl_, CURLOPT_OPENSOCKETDATA, &socket_);
    curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, &socket_);
    Transfer transfer;
    // NOOP after EHLO proves the server talks; the connection then stays open for Send.
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "NOOP");
    const bool ok = Perform(transfer, 0, kConnectedProgress);
    if (curl_)
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, nullptr);
    if (!ok)
        Abort();
    return ok;
}

bool SMTPSession::Send(const std::string& body, const std::string& from, const std::string& to,
                       const std::string& subject) {
    wasCancelled_ = false;
    if (!curl_) {
        Fail(1, "Not connected", "Send was called without an open SMTP connection.");
        return false;
    }
    for (const auto* field : {&from, &to}) {
        if (field->empty() || !IsSafeHeaderText(*field) ||
            field->find_first_of("<> \t") != std::string::npos) {
            Fail(1, "Invalid address", "The mail address \"" + *field + "\" is not a valid address.");
            return false;
        }
    }
    if (!IsSafeHeaderText(subject)) {
        Fail(1, "Invalid subject", "The subject holds a line break.");
        return false;
    }
    Transfer transfer;
    transfer.payload = ComposeMessage(from, to, subject, body, std::time(nullptr), NewMessageId());
    const std::string sender = "<" + from + ">";
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
    curl_easy_setopt(curl_, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, ReadPayload);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer.payload.size()));
    const bool ok = Perform(transfer, kConnectedProgress, 100);
    if (curl_) {
        curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, nullptr);
        curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    }
    curl_slist_free_all(recipients);
    return ok;
}

void SMTPSession::Disconnect() {
    if (!curl_)
        return;
    if (socket_ < 0) {  // curl closed the connection after a failure: nothing to say QUIT on
        Abort();
        return;
    }
    // QUIT in our own pumped loop, briefly and cancellably: left to curl's clean-up it would be
    // a blocking wait of up to two minutes on a relay that never answers it. How it ends
    // changes nothing the caller was told, so the outcome of the last call is kept.
    const bool cancelled = wasCancelled_;
    const auto number = errorNumber_;
    auto text = std::move(errorText_);
    auto detail = std::move(errorDetail_);
    auto progress = std::move(Progress);
    Progress = nullptr;
    Transfer transfer;
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "QUIT");
    Perform(transfer, 0, 0, kQuitWait);
    Progress = std::move(progress);
    wasCancelled_ = cancelled;
    errorNumber_ = number;
    errorText_ = std::move(text);
    errorDetail_ = std::move(detail);
    Abort();
}

void SMTPSession::Abort() {
    if (!curl_)
        return;
    // Shut the socket first. Taking a transfer out of curl mid-way makes it end the message with
    // its final dot and wait for the answer, and its clean-up says QUIT and waits again: on a
    // dead socket both fail at once, and a half-sent message is never completed.
    if (const int socket = socket_; socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    curl_easy_cleanup(curl_);
    curl_ = nullptr;
}

bool SMTPSession::Perform(Transfer& transfer, std::int32_t progressFrom, std::int32_t progressTo,
                          std::optional<std::chrono::seconds> responseWait) {
    const auto wait = responseWait.value_or(responseTimeout_);
    CURL* curl = curl_;
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_INTERFACE, localInterface_.empty() ? nullptr : localInterface_.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(wait.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(wait.count()));
    // A relay that stops reading the message is as silent as one that stops answering.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(wait.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, KeepRefusal);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAborted);
    transfer.aborting = &aborting_;
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &aborting_);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    // curl waits for some answers without returning to its caller (the one to the message's
    // final dot among them), so the call runs on a worker while this thread keeps the user
    // interface alive, reports progress and asks whether to cancel. A cancel cuts the socket,
    // which ends any wait of curl's at once.
    if (Progress)
        Progress(progressFrom);
    // The worker says when it is done, so the caller waits no pump interval longer than curl.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool finished = false;
    CURLcode result = CURLE_OK;
    std::thread worker([&] {
        const CURLcode outcome = curl_easy_perform(curl);
        std::lock_guard lock(doneMutex);
        result = outcome;
        finished = true;
        doneSignal.notify_all();
    });
    bool cancelled = false;
    for (;;) {
        {
            std::unique_lock lock(doneMutex);
            if (doneSignal.wait_for(lock, kPumpInterval, [&] { return finished; }))
                break;
        }
        if (Progress && !transfer.payload.empty()) {
            const size_t sent = transfer.offset;
            Progress(progressFrom +
                     static_cast<std::int32_t>(static_cast<double>(sent) * (progressTo - progressFrom - 1) /
                                               static_cast<double>(transfer.payload.size())));
        }
        // Asked at every step, also while the relay keeps silent after the whole message: the
        // user may always stop waiting. Dropping the connection before the relay confirmed the
        // final dot means it must not deliver (it may anyway; the user then gets a copy more).
        bool cancel = false;
        if (QueryAction)
            QueryAction(cancel);
        if (cancel) {
            cancelled = true;
            aborting_ = true;
            if (const int socket = socket_; socket >= 0)
                ::shutdown(socket, SHUT_RDWR);
            break;
        }
        nvx::sys::PumpEvents();  // what is pending; the wait above is the pause between steps
    }
    worker.join();
    aborting_ = false;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    if (cancelled) {
        wasCancelled_ = true;
        Abort();
        Fail(-2, "Cancelled", "The user cancelled the SMTP transfer.");
        return false;
    }

    if (transfer.callbackFailed) {
        Abort();  // the conversation's state is unknown
        Fail(static_cast<std::int32_t>(CURLE_OUT_OF_MEMORY), "Out of memory",
             "The SMTP session ran out of memory reading the server's reply.");
        return false;
    }
    if (result == CURLE_OK) {
        if (Progress)
            Progress(progressTo);
        return true;
    }
    long response = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    const std::string detail = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
    if (result == CURLE_OPERATION_TIMEDOUT)
        Fail(kTimeOut, "Time out", detail);
    else if (response >= 400)
        // The relay's own words ("550 5.1.1 mailbox unknown") tell the user more than its code.
        Fail(static_cast<std::int32_t>(response),
             transfer.refusal.rfind(std::to_string(response), 0) == 0 ? transfer.refusal
                                                                      : std::to_string(response),
             detail);
    else
        Fail(static_cast<std::int32_t>(result), curl_easy_strerror(result), detail);
    return false;
}

}  // namespace nvx::smtp
