#pragma once
// One SMTP connection: Connect opens it (greeting and EHLO, STARTTLS when the server offers it),
// Send delivers one message over it, Disconnect says QUIT. Progress and the cancel question are
// raised on the caller's thread while a call runs, between which the event pump keeps the user
// interface alive.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nvx::smtp {

class SMTPSession {
public:
    static constexpr std::int32_t kTimeOut = -10;  // ErrorNumber of a server that did not answer in time

    SMTPSession();
    ~SMTPSession();
    SMTPSession(const SMTPSession&) = delete;
    SMTPSession& operator=(const SMTPSession&) = delete;

    // Progress of the session's work, 0 to 100: Connect reaches 10, Send goes on to 100.
    std::function<void(std::int32_t)> Progress;
    // Asked repeatedly while a call runs; a handler sets Cancel to stop it (WasCancelled then).
    // Not asked once the whole message has been handed to the server: it may already hold it.
    std::function<void(bool& Cancel)> QueryAction;

    // `server` is a host name or address, optionally ":port", which then wins over `port`.
    // `localAddress` is the address to connect from (empty: any).
    bool Connect(const std::string& server, const std::string& localAddress, const std::string& port);
    // Sends `body` (the bytes of a text, any line ends) as a text/plain message.
    bool Send(const std::string& body, const std::string& from, const std::string& to, const std::string& subject);
    void Disconnect();

    bool WasCancelled() const { return wasCancelled_; }
    std::int32_t ErrorNumber() const { return errorNumber_; }
    const std::string& ErrorText() const { return errorText_; }
    const std::string& ErrorDetail() const { return errorDetail_; }

    // How long a server may stay silent before the call gives up with kTimeOut. Default 60 s,
    // or $NVX_SMTP_TIMEOUT seconds when set.
    void SetResponseTimeout(std::chrono::seconds timeout) { responseTimeout_ = timeout; }

public:
    struct Transfer;  // one call's state, defined where the calls run

private:
    bool Perform(Transfer& transfer, std::int32_t progressFrom, std::int32_t progressTo);
    void Fail(std::int32_t number, std::string text, std::string detail);

    void* curl_ = nullptr;   // CURL*, kept from Connect to Disconnect so the connection is reused
    void* multi_ = nullptr;  // CURLM*: it owns the connection pool, so it lives as long as curl_
    std::string url_;
    std::string localInterface_;
    std::chrono::seconds responseTimeout_;
    bool wasCancelled_ = false;
    std::int32_t errorNumber_ = 0;
    std::string errorText_;
    std::string errorDetail_;
};

}  // namespace nvx::smtp
