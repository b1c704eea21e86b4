#pragma once
// The network path of one web action: a LAN adapter with a working connection, or a dial-up
// connection that is reused or dialled (with the logon prompt when the credentials are
// incomplete or refused), and the local IP address on it. Hangs up afterwards what it dialled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nvx::smtp {
class IPConfig;
}

namespace nvxwin {

// The dial-up logon prompt: shown with the entry's name and credentials, answered with the
// user's. The GUI installs the real window; without one every prompt is cancelled.
struct LogonAnswer {
    bool Cancelled = true;
    std::string UserName;
    std::string Password;
};
using LogonPrompt = std::function<LogonAnswer(const std::string& entryName, const std::string& userName,
                                              const std::string& password)>;
void SetLogonPrompt(LogonPrompt prompt);

// Where the LAN search gets the machine's adapters; tests install a fixed set. A factory that
// returns nothing acts as a missing component.
using IPConfigFactory = std::function<std::unique_ptr<nvx::smtp::IPConfig>()>;
void SetIPConfigFactory(IPConfigFactory factory);  // empty restores the machine's adapters

class Connection {
public:
    // Results of GetConnection.
    static constexpr std::int32_t kReady = 0;
    static constexpr std::int32_t kNoLan = -1;
    static constexpr std::int32_t kCancelled = -2;
    static constexpr std::int32_t kNoWorkingAdapter = -3;
    static constexpr std::int32_t kNoPhonebookEntry = -4;
    static constexpr std::int32_t kNotDialled = -6;
    static constexpr std::int32_t kAuthenticationFailed = -7;

    std::function<void(bool& Cancel)> QueryAction;
    std::function<void(std::int32_t ProgressStatus)> Progress;

    // ConnectionType "0": LAN, "1": dial-up, anything else: 0 with no address.
    std::int32_t GetConnection(const std::string& ConnectionType, const std::string& PhoneBookEntry,
                               std::string& ConnectionIP);
    void CloseConnection(const std::string& ConnectionType, const std::string& PhoneBookEntry);

    std::int32_t ErrorCode() const { return errorCode_; }
    const std::string& ErrorDescription() const { return errorDescription_; }

private:
    std::int32_t LanProcedure(std::string& address);
    std::int32_t DialUpProcedure(const std::string& entryName, std::string& address);
    void RaiseProgress(std::int32_t value);
    bool CancelRequested();

    std::int32_t errorCode_ = 0;
    std::string errorDescription_;
    bool keepConnected_ = false;
};

// The connection manager's failure as the details text shows it: "RAS : (code) text" for
// dial-up, "LAN : (-1) LAN Not Found" for LAN, nothing for another type.
std::string ConnectionErrorText(const std::string& connectionType, std::int32_t code,
                                const std::string& text);

}  // namespace nvxwin
