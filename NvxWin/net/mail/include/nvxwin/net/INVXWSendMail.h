#pragma once
// Sends the support ticket by e-mail in one call: a network path from the connection manager,
// the SMTP relay on port 25 (or the port named with the server), the ticket as the body and a
// subject that identifies the machine. Progress runs from 0 to 1000; the cancel question is
// passed through to whoever drives the send.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nvxwin {

class VaultNetwork;
class VaultSupportTicket;
class VaultSystem;

class INVXWSendMail {
public:
    static constexpr std::int32_t kSent = 0;
    static constexpr std::int32_t kCancelled = -2;
    static constexpr std::int32_t kSmtpFailed = -200;

    std::function<void(bool& Cancel)> QueryAction;
    std::function<void(std::int32_t ProgressStatus)> Progress;

    // True when the ticket was sent (ErrorCode 0). Never throws: a failure sets ErrorCode and
    // ErrorDescription.
    [[nodiscard]] bool SendMail(const VaultNetwork& pNetworkInfo, const VaultSupportTicket& pSupportTicket,
                                const VaultSystem& pVaultSystem);

    std::int32_t ErrorCode() const { return errorCode_; }
    void ErrorCode(std::int32_t) {}
    const std::string& ErrorDescription() const { return errorDescription_; }
    void ErrorDescription(const std::string&) {}

private:
    void Send(const VaultNetwork& network, const VaultSupportTicket& ticket, const VaultSystem& system);
    void RaiseProgress(double value);

    std::int32_t errorCode_ = 0;
    std::string errorDescription_;
};

// "Nvx SupportTicket PC ID=" + identification + " SN=" + the serial number fitted into exactly
// ten characters (right-aligned, a longer one cut to its first ten), without line breaks.
std::string SupportTicketSubject(const std::string& identification, const std::string& serialNumber);

}  // namespace nvxwin
