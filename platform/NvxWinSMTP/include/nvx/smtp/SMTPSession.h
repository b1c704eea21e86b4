#pragma once
// One SMTP connection: Connect opens it (greeting and EHLO, STARTTLS when the server offers it),
// Send delivers one message over it, Disconnect says QUIT. Progress and the cancel question are
// raised on the caller's thread while a call runs (the network work runs on a worker), between
// which the event pump keeps the user interface alive.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // Asked repeatedly while a call runs; a handler sets Cancel to stop it (WasCancelled then):
    // the connection is dropped at once, whatever the server is doing.
    std::function<void(bool& Cancel)> QueryAction;

    // `server` is a host name or address, optionally ":port", which then wins over `port`.
    // `localAddress` is the address to connect from (empty: any).
    bool Connect(const std::string& server, const std::string& localAddress, const std::string& port);
    // Sends `body` (the bytes of a text, any line ends) as a text/plain message.
    [[nodiscard]] bool Send(const std::string& body, const std::string& from, const std::string& to,
                            const std::string& subject);
    // Says QUIT, waiting two seconds at most (QueryAction may cut that short), and closes the
    // connection. The results of the last Connect or Send stay as they were.
    void Disconnect();

    bool WasCancelled() const { return wasCancelled_; }
    std::int32_t ErrorNumber() const { return errorNumber_; }
    // What went wrong, in short: the server's reply line when it refused ("550 5.1.1 mailbox
    // unknown"), else curl's text or ours.
    const std::string& ErrorText() const { return errorText_; }
    const std::string& ErrorDetail() const { return errorDetail_; }

    // How long a server may stay silent before the call gives up with kTimeOut. Default 60 s,
    // or $NVX_SMTP_TIMEOUT seconds when set.
    void SetResponseTimeout(std::chrono::seconds timeout) { responseTimeout_ = timeout; }

public:
    struct Transfer;  // one call's state, defined where the calls run

private:
    // One pumped, cancellable curl call; `responseWait` replaces the response time-out for it.
    bool Perform(Transfer& transfer, std::int32_t progressFrom, std::int32_t progressTo,
                 std::optional<std::chrono::seconds> responseWait = std::nullopt);
    // Drops the connection without a word to the server.
    void Abort();
    void Fail(std::int32_t number, std::string text, std::string detail);

    void* curl_ = nullptr;          // CURL*, kept from Connect to Disconnect so the connection is reused
    std::atomic<int> socket_ = -1;  // the connection's socket while curl holds it open
    std::atomic<bool> aborting_ = false;  // set by a cancel for the worker's curl call
    std::string url_;
    std::string localInterface_;
    std::chrono::seconds responseTimeout_;
    bool wasCancelled_ = false;
    std::int32_t errorNumber_ = 0;
    std::string errorText_;
    std::string errorDetail_;
};

}  // namespace nvx::smtp
