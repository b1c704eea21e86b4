#include "nvx/smtp/SMTPSession.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>

#include "nvx/smtp/MailMessage.h"
#include "nvx/system/EventPump.h"

namespace nvx::smtp {

// One curl call driven on the caller's thread: the multi interface lets us raise progress, ask
// whether to cancel and pump the user interface's events between short waits for the socket.
struct SMTPSession::Transfer {
    std::string payload;  // what Send uploads; empty for the command of Connect
    size_t offset = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(20);
// One progress scale for the whole session: the connection takes its first tenth, the message
// the rest, so a bar driven by it only moves forward.
constexpr std::int32_t kConnectedProgress = 10;

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

size_t ReadPayload(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<SMTPSession::Transfer*>(user);
    const size_t n = std::min(size * count, transfer->payload.size() - transfer->offset);
    std::copy_n(transfer->payload.data() + transfer->offset, n, buffer);
    transfer->offset += n;
    return n;
}

std::chrono::seconds DefaultTimeout() {
    if (const char* text = std::getenv("NVX_SMTP_TIMEOUT")) {
        const long seconds = std::strtol(text, nullptr, 10);
        if (seconds > 0) return std::chrono::seconds(seconds);
    }
    return std::chrono::seconds(60);
}

std::string NewMessageId() {
    std::random_device seed;
    char host[256] = "localhost";
    gethostname(host, sizeof host - 1);
    return std::to_string(std::time(nullptr)) + "." + std::to_string(seed()) + std::to_string(seed()) + "@" + host;
}

bool IsPlainHostText(const std::string& text) {
    return !text.empty() && text.find_first_of("/@?#[] \t\r\n\\") == std::string::npos;
}

}  // namespace

SMTPSession::SMTPSession() : responseTimeout_(DefaultTimeout()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

SMTPSession::~SMTPSession() { Disconnect(); }

void SMTPSession::Fail(std::int32_t number, std::string text, std::string detail) {
    errorNumber_ = number;
    errorText_ = std::move(text);
    errorDetail_ = std::move(detail);
}

bool SMTPSession::Connect(const std::string& server, const std::string& localAddress, const std::string& port) {
    Disconnect();
    wasCancelled_ = false;
    std::string host = server;
    std::string portText = port;
    if (const auto colon = server.rfind(':'); colon != std::string::npos) {
        host = server.substr(0, colon);
        portText = server.substr(colon + 1);
    }
    if (!IsPlainHostText(host)) {
        Fail(1, "Invalid server name", "The SMTP server name \"" + server + "\" is not a host name or address.");
        return false;
    }
    if (portText.empty() || portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), ::isdigit) ||
        std::stoi(portText) < 1 || std::stoi(portText) > 65535) {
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
    Transfer transfer;
    // NOOP after EHLO proves the server talks; the connection then stays open for Send.
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "NOOP");
    const bool ok = Perform(transfer, 0, kConnectedProgress);
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, nullptr);
    if (!ok) Disconnect();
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
        if (field->empty() || !IsSafeHeaderText(*field) || field->find_first_of("<> \t") != std::string::npos) {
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
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_slist_free_all(recipients);
    return ok;
}

void SMTPSession::Disconnect() {
    if (!curl_) return;
    // Cleaning up the multi handle closes the pooled connection, which says QUIT first.
    if (CURLM* multi = static_cast<CURLM*>(multi_)) curl_multi_cleanup(multi);
    multi_ = nullptr;
    curl_easy_cleanup(curl_);
    curl_ = nullptr;
}

bool SMTPSession::Perform(Transfer& transfer, std::int32_t progressFrom, std::int32_t progressTo) {
    CURL* curl = curl_;
    if (!multi_) multi_ = curl_multi_init();
    CURLM* multi = static_cast<CURLM*>(multi_);
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_INTERFACE, localInterface_.empty() ? nullptr : localInterface_.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(responseTimeout_.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(responseTimeout_.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    if (Progress) Progress(progressFrom);
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                finished = true;
            }
        }
        if (finished) break;
        curl_off_t sent = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent);
        if (Progress && !transfer.payload.empty())
            Progress(progressFrom + static_cast<std::int32_t>(sent * (progressTo - progressFrom - 1) /
                                                              static_cast<curl_off_t>(transfer.payload.size())));
        // Once the last byte of the message is on its way the server may already hold it:
        // a cancel then would report as undone what was in fact delivered.
        const bool committed = !transfer.payload.empty() && transfer.offset == transfer.payload.size();
        bool cancel = false;
        if (QueryAction && !committed) QueryAction(cancel);
        if (cancel) {
            wasCancelled_ = true;
            curl_multi_remove_handle(multi, curl);  // drops the connection: nothing half-sent is delivered
            Disconnect();
            Fail(-2, "Cancelled", "The user cancelled the SMTP transfer.");
            return false;
        }
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPumpInterval.count()), nullptr);
        nvx::sys::PumpEvents();
    }
    curl_multi_remove_handle(multi, curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    if (result == CURLE_OK) {
        if (Progress) Progress(progressTo);
        return true;
    }
    long response = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    const std::string detail = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
    if (result == CURLE_OPERATION_TIMEDOUT)
        Fail(kTimeOut, "Time out", detail);
    else if (response >= 400)
        Fail(static_cast<std::int32_t>(response), std::to_string(response), detail);
    else
        Fail(static_cast<std::int32_t>(result), curl_easy_strerror(result), detail);
    return false;
}

}  // namespace nvx::smtp
