#pragma once
// The world of the service's tests: the demo's notebook of the nvx tests (Vault, hives, loopback
// SMTP and update servers), plus a private system bus: a dbus-daemon with the package's own
// policy file, which starts the built nvxd through an activation file as the real bus does, and
// python3-dbusmock's polkitd, told per test which actions it grants. Clients are the test client
// program, run as root or, through setpriv, as nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sdbus-c++/sdbus-c++.h>

#include "../../cli/tests/NvxWorld.h"
#include "nvxservice/BusNames.h"

namespace nvxservice::testing {

using nvxcli::testing::Outcome;
using nvxcli::testing::WaitFor;
namespace fs = std::filesystem;

// A child process killed (SIGTERM, then waited for) when the object goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const fs::path& output = "/dev/null", const fs::path& errors = {}, const fs::path& folder = {},
          const fs::path& input = "/dev/null");
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }
    // Waits for the end; the exit code (128 + signal when killed).
    int Wait();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

struct ServiceWorld : nvxcli::testing::NvxWorld {
    fs::path busFolder;  // reachable by nobody: the socket lives there
    std::string address;
    std::unique_ptr<Child> daemon, polkit;

    // Builds the nvx world (the update server with `httpFaults`), then the bus (nvxd leaves after
    // `idleSeconds` without calls).
    void StartBus(int idleSeconds = 30, const std::vector<std::string>& httpFaults = {});
    void TearDown() override;

    // The actions polkit grants a caller that is neither root nor the service.
    void Grant(const std::vector<std::string>& actions);

    // The test client with `args`; as nobody unless `asRoot`. Its JSON lines and exit code.
    Outcome Client(const std::vector<std::string>& args, bool asRoot = false);
    // Starts the client with standard output in `output`, to act while it runs.
    std::unique_ptr<Child> StartClient(const std::vector<std::string>& args, const fs::path& output,
                                       bool asRoot = true);

    // The real nvx with `args` on the private bus, as nobody unless `asRoot`, started in
    // `folder` (default: the bus folder) with `extraEnv` added and `input` on its standard input.
    std::unique_ptr<Child> StartNvx(const std::vector<std::string>& args, bool asRoot,
                                    const std::vector<std::string>& extraEnv = {},
                                    const fs::path& folder = {}, const std::string& input = {});
    Outcome NvxOnBus(const std::vector<std::string>& args, bool asRoot,
                     const std::vector<std::string>& extraEnv = {}, const fs::path& folder = {},
                     const std::string& input = {});

    // A connection of this test process (root) to the private bus.
    std::unique_ptr<sdbus::IConnection> Connect() const;
    bool ServiceRunning() const;
    std::vector<std::string> BusEnvironment() const;
};

// polkit holding its answer for `actions`, as while a person sits at its password window; it
// answers every held call when told, and at the latest when this goes.
class HeldPolkit {
public:
    HeldPolkit(const ServiceWorld& world, const std::vector<std::string>& actions);
    ~HeldPolkit();
    HeldPolkit(const HeldPolkit&) = delete;
    HeldPolkit& operator=(const HeldPolkit&) = delete;
    bool Holding();
    void Answer();

private:
    sdbus::MethodCall Mock(const char* method);
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> authority_;
};

// The last JSON line of a client's output.
nlohmann::json LastLine(const Outcome& run);

}  // namespace nvxservice::testing
