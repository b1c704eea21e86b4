#pragma once
// Dial-up through pppd. The phonebook entries are the peer files of the peers folder (the
// peers_dir setting, /etc/ppp/peers by default); an entry's user is its "user" option and its
// password stays in pap-secrets or chap-secrets beside the folder. Dialling runs
// "pppd call ENTRY linkname ENTRY nodetach" without a shell; a password typed by the user
// reaches pppd through a pipe (the passwordfd plugin), never the command line.
#include <map>
#include <set>
#include <string>

#include "nvx/ras/RasBackend.h"

namespace nvx::ras {

// The password an entry reports when its secret is kept in pppd's secrets files. It cannot be
// typed, so a dial that receives it lets pppd use its own secret.
extern const char* const kStoredSecretMark;

struct PppdPaths {
    std::string peersDir;  // empty: the peers_dir setting
    std::string pppd = "/usr/sbin/pppd";
    std::string runDir = "/run";  // where pppd keeps ppp-<linkname>.pid
};

class PppdBackend : public RasBackend {
public:
    explicit PppdBackend(PppdPaths paths = {});
    ~PppdBackend() override;

    bool Available() override;
    std::vector<RasEntryInfo> Entries() override;
    std::vector<RasActiveConnection> ActiveConnections() override;
    std::int32_t Dial(const std::string& entry, const std::string& userName,
                      const std::string& password) override;
    RasStatus GetConnectStatus(std::int32_t handle) override;
    void HangUp(std::int32_t handle) override;

private:
    std::string PeersDir() const;
    bool IsEntry(const std::string& name) const;

    PppdPaths paths_;
    std::map<std::int32_t, std::string> dials_;       // pid of a pppd we started -> its entry
    std::map<std::int32_t, int> exitStatus_;          // pid -> exit code once it ended
    std::set<std::int32_t> announcedAuthentication_;  // refused dials already shown authenticating
};

// pppd's exit code when the peer refused our user name or password.
constexpr int kPppdAuthenticationFailed = 19;

// The dial-up status that a finished pppd's exit code stands for: always disconnected, with the
// error number and text of the failure.
RasStatus StatusOfPppdExit(int exitCode);

}  // namespace nvx::ras
