#pragma once
// What the dial-up classes need from the machine: the phonebook entries, the active
// connections, dialling, the status of a dial and hanging up. The real backend drives pppd; the
// scriptable fake stands in where no modem exists.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nvx::ras {

// Dial-up connection states and codes, as the dial-up interface numbers them.
enum RasState : std::int32_t {
    RASCS_OpenPort = 0,
    RASCS_ConnectDevice = 2,
    RASCS_Authenticate = 5,
    RASCS_AuthNotify = 6,
    RASCS_AuthProject = 10,
    RASCS_Connected = 0x2000,
    RASCS_Disconnected = 0x2001,
};
constexpr std::int32_t kPending = 600;  // an operation still in progress: no error

struct RasEntryInfo {
    std::string name;
    std::string userName;
    std::string password;  // see PppdBackend: a stand-in mark when the secret stays in pppd's files
};

struct RasActiveConnection {
    std::string entryName;
    std::string ipAddress;
    std::int32_t handle = 0;
};

struct RasStatus {
    std::int32_t errorCode = 0;
    std::int32_t state = RASCS_OpenPort;
    std::string errorText;
};

class RasBackend {
public:
    virtual ~RasBackend() = default;
    virtual bool Available() = 0;
    virtual std::vector<RasEntryInfo> Entries() = 0;
    virtual std::vector<RasActiveConnection> ActiveConnections() = 0;
    // Starts dialling; the handle of the dial, 0 when it did not start.
    virtual std::int32_t Dial(const std::string& entry, const std::string& userName,
                              const std::string& password) = 0;
    virtual RasStatus GetConnectStatus(std::int32_t handle) = 0;
    virtual void HangUp(std::int32_t handle) = 0;
};

// The backend the dial-up classes use: pppd unless a test installed another.
std::shared_ptr<RasBackend> CurrentRasBackend();
void SetRasBackend(std::shared_ptr<RasBackend> backend);  // empty restores pppd

}  // namespace nvx::ras
