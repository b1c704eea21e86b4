#pragma once
// A real peer for a test (an SMTP or HTTP server on loopback), run as a child process that
// announces its port with a first output line "PORT <n>". Killed when the object goes away.
#include <filesystem>
#include <string>
#include <vector>

namespace nvx::test {

class PeerProcess {
public:
    // Starts argv[0] with the arguments and waits (at most 20 s) for the "PORT" line.
    explicit PeerProcess(const std::vector<std::string>& argv);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return port_; }

private:
    int pid_ = -1;
    int port_ = 0;
};

// The folder of the repository's test peers (tests/peers), from the build.
std::string PeersFolder();

// A received message as its recipient reads it, parsed by Python's email package: the decoded
// subject (UTF-8) and the body with its transfer encoding undone. `workFolder` takes the results.
struct ReceivedMail {
    std::string subject;
    std::string body;
};
ReceivedMail ReadReceivedMail(const std::filesystem::path& message, const std::filesystem::path& workFolder);

}  // namespace nvx::test
