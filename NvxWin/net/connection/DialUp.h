#pragma once
// The dial-up procedure of a connection, step by step: reuse a link that is up, else find the
// entry, complete its credentials (the logon prompt), dial, and watch the dial until it connects,
// fails, is cancelled or has its password refused (then one more prompt and a redial).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nvx/ras/RasDialer.h"
#include "nvxwin/net/Connection.h"

namespace nvxwin {

class DialUp {
public:
    struct Hooks {
        std::function<void(std::int32_t)> progress;
        std::function<bool()> cancelRequested;
        std::function<LogonAnswer(const nvx::ras::RasEntry&)> askLogon;
    };
    // What the procedure learns for the connection: the dial's error, and whether the link was
    // already up (then it is not hung up afterwards).
    struct Findings {
        std::int32_t& errorCode;
        std::string& errorDescription;
        bool& keepConnected;
    };

    DialUp(std::string entryName, Hooks hooks, Findings findings);

    // A Connection result code; `address` is the link's local address when it is kReady.
    std::int32_t Run(std::string& address);

private:
    // How one pass (one dial) ends: with a result for the caller, finished (the address tells
    // whether it worked), or with a redial after a refused password and a new one.
    struct PassEnd {
        enum How { Result, Finished, Redial } how;
        std::int32_t result = 0;
    };

    PassEnd Pass(std::string& address);
    std::shared_ptr<nvx::ras::RasEntry> FindEntry();
    bool HoldCredentials(const nvx::ras::RasEntry& entry);       // false: the prompt was cancelled
    bool PromptForCredentials(const nvx::ras::RasEntry& entry);  // false: cancelled
    PassEnd WatchDial(const nvx::ras::RasEntry& entry, std::string& address);
    PassEnd AfterRefusedPassword(const nvx::ras::RasEntry& entry);
    void HangUpDial();

    const std::string entryName_;
    Hooks hooks_;
    Findings findings_;
    nvx::ras::RasSession session_;  // once per call, also across a redial after a refused password
    std::string userName_, password_;
    bool userHeld_ = false;
    bool prompted_ = false;
    int stillDiallingReplies_ = 0;
    std::int32_t lastState_ = nvx::ras::RASCS_OpenPort;
    std::int32_t handle_ = 0;
};

}  // namespace nvxwin
