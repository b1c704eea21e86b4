/*
 * Builds a private system bus for the service tests and runs programs on it as root or as uid
 * 65534. StartBus builds the base world, then makes a socket folder, writes an activation file and
 * a bus config, starts dbus-daemon, waits for its socket, and only then starts the polkit mock and
 * polls until it owns its name. Every child gets BusEnvironment, so its system bus is the private
 * one. Client and NvxOnBus run a program to its end and read its output files from the bus folder,
 * while StartClient and StartNvx return the running Child. HeldPolkit keeps its own connection and
 * drives the mock's hang and release methods.
 */
#include "ServiceWorld.h"

#include <fcntl.h>

namespace nvxservice::testing {

// Only the forked child does the work: it changes folder, redirects standard error (only when
// `errors` is given), output and input, then runs execve with exactly `env`, so nothing of the
// test's environment is inherited. It exits 126 when chdir fails and 127 when execve returns; the
// parent just keeps the pid.
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const fs::path& output, const fs::path& errors, const fs::path& folder, const fs::path& input) {
    pid_ = ::fork();
    if (pid_ == 0) {
        // The folder changes first, so relative `output`, `errors` and `input` paths are opened
        // inside `folder`.
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        if (!errors.empty()) {
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, STDERR_FILENO);
            ::close(err);
        }
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::close(out);
        }
        const int in = ::open(input.c_str(), O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        // The pointers stay valid because `argv` and `env` are still referenced at execve, which
        // needs both arrays ended by a null pointer; it does no PATH search, so argv[0] must be a
        // full path.
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        e.push_back(nullptr);
        ::execve(a[0], a.data(), e.data());
        ::_exit(127);
    }
}

// Only a started child that was never waited for gets SIGTERM; Wait then reaps it, so no zombie is
// left.
Child::~Child() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGTERM);
        Wait();
    }
}

// A child killed by SIGTERM (15), as the destructor does, yields 128 + 15 = 143.
int Child::Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The inherited system bus address is dropped before the private one is appended, so the result
// holds exactly one such entry.
std::vector<std::string> ServiceWorld::BusEnvironment() const {
    auto env = Environment();
    std::erase_if(env, [](const std::string& e) { return e.rfind("DBUS_SYSTEM_BUS_ADDRESS=", 0) == 0; });
    env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + address);
    return env;
}

void ServiceWorld::StartBus(int idleSeconds, const std::vector<std::string>& httpFaults) {
    Build("keep", httpFaults);
    // The socket's folder must be reachable by the other user; the test's own folder is not.
    char pattern[] = "/tmp/nvxd-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    busFolder = pattern;
    ::chmod(busFolder.c_str(), 0755);
    address = "unix:path=" + (busFolder / "socket").string();
    fs::create_directories(dir / "services");
    // The bus reads this file to start nvxd as root on the first call to the name, passing the
    // idle limit.
    nvx::test::WriteFile(
        dir / "services" / "com.quorvan_miradex.Norvex1.service",
        "[D-BUS Service]\nName=com.quorvan_miradex.Norvex1\nExec=" + (bin / "nvxd").string() +
            " --idle-seconds " + std::to_string(idleSeconds) + "\nUser=root\n");
    // As Debian's system bus: nobody owns a name or calls a method unless a rule says so.
    nvx::test::WriteFile(
        dir / "bus.conf",
        "<busconfig>\n<type>system</type>\n<listen>" + address + "</listen>\n<servicedir>" +
            (dir / "services").string() +
            "</servicedir>\n<auth>EXTERNAL</auth>\n"
            "<policy context=\"default\">\n"
            "<allow user=\"*\"/>\n"
            "<deny own=\"*\"/><deny send_type=\"method_call\"/>\n"
            "<allow send_type=\"signal\"/>\n"
            "<allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
            "<allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
            "<allow receive_type=\"method_call\"/><allow receive_type=\"method_return\"/>\n"
            "<allow receive_type=\"error\"/><allow receive_type=\"signal\"/>\n"
            "<allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/>\n"
            "<allow send_destination=\"org.freedesktop.DBus\" "
            "send_interface=\"org.freedesktop.DBus.Introspectable\"/>\n"
            "<allow send_destination=\"org.freedesktop.PolicyKit1\"/>\n"
            "</policy>\n"
            "<policy user=\"root\"><allow own=\"org.freedesktop.PolicyKit1\"/></policy>\n"
            "<include>" NVX_SOURCE_DIR
            "/packaging/dbus/com.quorvan_miradex.Norvex1.conf</include>\n"
            "</busconfig>\n");
    // The daemon and the mock get the same environment, so the mock's --system connection reaches
    // the private bus.
    const auto env = BusEnvironment();
    daemon = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + (dir / "bus.conf").string(),
                                 "--nofork", "--nopidfile"},
        env);
    // The daemon creates the socket once it listens; the mock would fail to connect before that.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(busFolder / "socket"); }, std::chrono::seconds(10)));
    polkit = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "polkitd"},
        env);
    // Errors while the mock is still starting count as "not yet", so the wait goes on until the
    // name is owned or 20 seconds pass.
    ASSERT_TRUE(WaitFor(
        [&] {
            try {
                auto connection = Connect();
                auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
                bool owned = false;
                bus->callMethod("NameHasOwner")
                    .onInterface("org.freedesktop.DBus")
                    .withArguments(std::string("org.freedesktop.PolicyKit1"))
                    .storeResultsTo(owned);
                return owned;
            } catch (const sdbus::Error&) {
                return false;
            }
        },
        std::chrono::seconds(20)))
        << "the polkit mock did not come up";
}

void ServiceWorld::TearDown() {
    // The service ends with its bus.
    polkit.reset();
    daemon.reset();
    // The folder name is empty when StartBus never got as far as mkdtemp.
    if (!busFolder.empty())
        fs::remove_all(busFolder);
}

// Each call opens a new connection to the private address, owned by the caller.
std::unique_ptr<sdbus::IConnection> ServiceWorld::Connect() const {
    return sdbus::createSessionBusConnectionWithAddress(address);
}

void ServiceWorld::Grant(const std::vector<std::string>& actions) {
    auto connection = Connect();
    auto authority = sdbus::createProxy(*connection, "org.freedesktop.PolicyKit1",
                                        "/org/freedesktop/PolicyKit1/Authority");
    // The mock's own SetAllowed method, not a polkit method, sets which actions it grants.
    authority->callMethod("SetAllowed").onInterface("org.freedesktop.DBus.Mock").withArguments(actions);
}

// Asks the bus itself whether the service name has an owner at this moment; nvxd is started only
// on demand, so this tells whether it is running now.
bool ServiceWorld::ServiceRunning() const {
    auto connection = Connect();
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string(kBusName))
        .storeResultsTo(owned);
    return owned;
}

// Output is opened in the forked child before execve, so as root, ahead of setpriv dropping to uid
// and gid 65534 with no extra groups; standard error stays the test's own and input is /dev/null.
std::unique_ptr<Child> ServiceWorld::StartClient(const std::vector<std::string>& args, const fs::path& output,
                                                 bool asRoot) {
    std::vector<std::string> argv;
    if (!asRoot)
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back((bin / "nvxd-test-client").string());
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Child>(argv, BusEnvironment(), output);
}

// Every run truncates the same client.out in the bus folder, so the output is read before the next
// client runs.
Outcome ServiceWorld::Client(const std::vector<std::string>& args, bool asRoot) {
    const fs::path output = busFolder / "client.out";
    Outcome run;
    run.exitCode = StartClient(args, output, asRoot)->Wait();
    run.out = nvx::test::ReadFile(output);
    return run;
}

std::unique_ptr<Child> ServiceWorld::StartNvx(const std::vector<std::string>& args, bool asRoot,
                                              const std::vector<std::string>& extraEnv,
                                              const fs::path& folder, const std::string& input) {
    std::vector<std::string> argv;
    if (!asRoot)
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back((bin / "nvx").string());
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = BusEnvironment();
    if (!asRoot) {
        // The user's own temporary folder: the test's is root's alone.
        const fs::path temporary = busFolder / "tmp";
        fs::create_directories(temporary);
        // all plus the sticky bit gives mode 1777, like /tmp: anyone may create files but not
        // remove another's.
        fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
        std::erase_if(env, [](const std::string& e) { return e.rfind("TMPDIR=", 0) == 0; });
        env.push_back("TMPDIR=" + temporary.string());
    }
    // The name keeps its '=', so "HOME=/x" replaces only entries starting "HOME=", not
    // "HOMEDIR=...".
    for (const std::string& extra : extraEnv) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        env.push_back(extra);
    }
    // `input` is written to a file each run because the child's standard input must be a path.
    const fs::path in = busFolder / "nvx.in";
    nvx::test::WriteFile(in, input);
    ::chmod(in.c_str(), 0644);
    // Standard output and error go to nvx.out and nvx.err, truncated each run; an empty `folder`
    // means the bus folder.
    return std::make_unique<Child>(argv, env, busFolder / "nvx.out", busFolder / "nvx.err",
                                   folder.empty() ? busFolder : folder, in);
}

Outcome ServiceWorld::NvxOnBus(const std::vector<std::string>& args, bool asRoot,
                               const std::vector<std::string>& extraEnv, const fs::path& folder,
                               const std::string& input) {
    Outcome run;
    // Wait returns only after the child has ended, so both files are complete when read.
    run.exitCode = StartNvx(args, asRoot, extraEnv, folder, input)->Wait();
    run.out = nvx::test::ReadFile(busFolder / "nvx.out");
    run.err = nvx::test::ReadFile(busFolder / "nvx.err");
    return run;
}

nlohmann::json LastLine(const Outcome& run) {
    return run.Result();
}

// The connection is a member so it outlives every call; the mock holds each later authorization
// check for `actions` until told to release it.
HeldPolkit::HeldPolkit(const ServiceWorld& world, const std::vector<std::string>& actions)
    : connection_(world.Connect()),
      authority_(sdbus::createProxy(*connection_, "org.freedesktop.PolicyKit1",
                                    "/org/freedesktop/PolicyKit1/Authority")) {
    auto hang = Mock("SimulateHangActions");
    hang << actions;
    authority_->callMethod(hang);
}

// Release on destruction so no caller stays blocked past this object's scope.
HeldPolkit::~HeldPolkit() {
    try {
        Answer();
    } catch (const sdbus::Error&) {
        // the bus is gone already: nothing is held
    }
}

bool HeldPolkit::Holding() {
    bool held = false;
    // The mock answers with one boolean: whether any call is held now.
    authority_->callMethod(Mock("HaveHangingCalls")) >> held;
    return held;
}

void HeldPolkit::Answer() {
    authority_->callMethod(Mock("ReleaseHangingCalls"));
}

sdbus::MethodCall HeldPolkit::Mock(const char* method) {
    return authority_->createMethodCall("org.freedesktop.DBus.Mock", method);
}

}  // namespace nvxservice::testing
