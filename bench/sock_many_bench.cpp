// 1000 sockets through one NvxWinSock control: every socket created, connected to a loopback
// server in another process, given one line and later closed by the peer, with every event
// counted; then the processor time the host's process uses while it waits with nothing
// happening. Run by hand through bench/sock_many.sh [COUNT] [IDLE_SECONDS].
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "HostSession.h"
#include "LoopbackPeer.h"
#include "nvx/winsock/Messages.h"
#include "nvx/winsock/WinSock.h"

using namespace nvxsock::host;
using namespace nvx::com;
namespace ws = nvx::winsock;
using Clock = std::chrono::steady_clock;

namespace {

// User plus system CPU time of this process, in milliseconds: seconds times 1e3 plus microseconds
// divided by 1e3.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The server process: accepts `count` connections, sends each a line, keeps them open until
// the parent writes to `control`, then closes them all.
[[noreturn]] void Serve(int count, int portPipe, int control) {
    // A backlog of count + 16 lets the whole burst of connects queue while this loop accepts them
    // one by one.
    nvxsock::test::Listener listener(count + 16);
    const int port = listener.port();
    // The parent blocks reading this port before it creates any socket.
    [[maybe_unused]] ssize_t n = write(portPipe, &port, sizeof port);
    std::vector<int> peers;
    while (static_cast<int>(peers.size()) < count) {
        const int fd = listener.Accept(30000);
        // After 30 s with no connection the server stops accepting. The parent then sees fewer
        // lines than sockets, and the run fails.
        if (fd < 0)
            break;
        nvxsock::test::SendAll(fd, "one line for you\r\n");
        peers.push_back(fd);
    }
    char go;
    // Blocks until the parent writes its byte (or its end of the pipe closes), so the connections
    // stay open through the idle phase.
    n = read(control, &go, 1);
    for (const int fd : peers) close(fd);
    // _exit leaves the forked child without running destructors or atexit handlers copied from the
    // parent.
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 3;

    int portPipe[2], control[2];
    if (pipe(portPipe) != 0 || pipe(control) != 0)
        return 1;
    const pid_t server = fork();
    // Serve never returns, so only the parent goes past this point.
    if (server == 0)
        Serve(count, portPipe[1], control[0]);
    int port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port)
        return 1;

    // A private registry with the module registered.
    char folder[] = "/tmp/sock-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in folder itself, and that path becomes the private registry.
    if (!mkdtemp(folder))
        return 1;
    setenv("NVX_REGISTRY", folder, 1);
    setenv("NVX_PLATFORM_INI", (std::string(folder) + "/none.ini").c_str(), 1);
    const char* module = std::getenv("NVX_SOCK_MODULE");
    std::ostringstream registration;
    // NVX_SOCK_MODULE must name the module. On failure, whatever the registration wrote is
    // printed.
    if (!module || RegisterModule(module, false, registration) != 0) {
        std::fputs(registration.str().c_str(), stderr);
        return 1;
    }

    std::vector<long> sockets;
    int connected = 0, lines = 0, closes = 0, errors = 0;
    std::int32_t hostent = 0;
    std::unique_ptr<Control> ctrl;
    // For every event args[0] carries the socket, except GotHost, where it is the host handle.
    // ctrl is captured by reference, so it must be assigned before the first connect event calls
    // AsyncSelect.
    auto handler = [&](DISPID id, const std::vector<Variant>& args) {
        LONG s = 0, e = 0;
        args.at(0).ToI4(s);
        if (id == kGotHostEvent) {
            hostent = s;
        } else if (id == kConnectEvent) {
            ++connected;
            ctrl->CallI4("AsyncSelect", {Variant::I4(s), Variant::I4(ws::FD_READ | ws::FD_CLOSE)});
        } else if (id == kRecvDataEvent) {
            char buffer[256];
            // A non-blocking read. When nothing is there, n is not positive and the loop adds no
            // lines.
            const ssize_t n = recv(s, buffer, sizeof buffer, MSG_DONTWAIT);
            for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
        } else if (id == kSockErrorEvent) {
            args.at(1).ToI4(e);
            // The error value -666 is counted as the peer's close and the socket is closed here.
            // Any other value counts as an error.
            if (e == -666) {
                ++closes;
                ws::closesocket(static_cast<ws::SOCKET>(s));
            } else {
                ++errors;
                std::fprintf(stderr, "SockError %d %d\n", s, e);
            }
        }
    };
    std::string error;
    ctrl = Control::Create(handler, error);
    if (!ctrl) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Pumps in slices of at most 100 ms until done holds or the deadline passes, then reports done
    // once more.
    auto pumpUntil = [](const std::function<bool()>& done, int seconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (!done() && Clock::now() < deadline) ws::PumpMessages(std::chrono::milliseconds(100));
        return done();
    };

    // The lookup answers through kGotHostEvent; the wait gives up after 10 s without a nonzero
    // handle.
    ctrl->CallI4("gethostbyname", {Variant::Text("127.0.0.1")}, 0);
    if (!pumpUntil([&] { return hostent != 0; }, 10))
        return 1;

    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    for (int i = 0; i < count; ++i) {
        const long s = ctrl->CallI4("CreateSocket", {Variant::Text("127.0.0.1")});
        if (s < 0) {
            std::fprintf(stderr, "CreateSocket failed at %d\n", i);
            return 1;
        }
        sockets.push_back(s);
        ctrl->CallI4("connect",
                     {Variant::I4(s), Variant::I2(static_cast<SHORT>(port)), Variant::I4(hostent)});
    }
    // Stops early on the first SockError, so a failing run does not wait out the whole 60 s.
    const bool allData = pumpUntil([&] { return lines == count || errors > 0; }, 60);
    const auto dataWall = Clock::now() - start;
    const double dataCpu = CpuMs() - cpuStart;

    // Nothing happens now: the sockets are connected and selected, the peer keeps quiet.
    const double idleCpuStart = CpuMs();
    const auto idleStart = Clock::now();
    // As a host waits (nvxsock-host): until an event or its deadline, with no wake-up between.
    const auto idleEnd = idleStart + std::chrono::seconds(idleSeconds);
    int passes = 0, dispatched = 0;
    for (auto now = idleStart; now < idleEnd; now = Clock::now()) {
        // The remaining time is rounded up to whole milliseconds, so a remainder of 0.4 ms still
        // waits 1 ms instead of 0. A low pass count shows that the waits are not cut short by
        // wake-ups.
        dispatched += ws::PumpMessages(std::chrono::ceil<std::chrono::milliseconds>(idleEnd - now));
        ++passes;
    }
    const double idleCpu = CpuMs() - idleCpuStart;
    const double idleWall = Ms(Clock::now() - idleStart);

    // The single byte releases the server, which closes every connection. Each close is then
    // counted through the -666 error.
    [[maybe_unused]] ssize_t n = write(control[1], "x", 1);
    const auto closeStart = Clock::now();
    const bool allClosed = pumpUntil([&] { return closes == count; }, 60);
    const auto closeWall = Clock::now() - closeStart;
    // The server is reaped before the control is destroyed and the registry folder removed.
    waitpid(server, nullptr, 0);
    ctrl.reset();
    std::filesystem::remove_all(folder);

    std::printf("sockets %d: connected %d, lines %d, closes %d, errors %d\n", count, connected, lines, closes,
                errors);
    std::printf("create+connect+data: %.0f ms wall, %.0f ms CPU\n", Ms(dataWall), dataCpu);
    std::printf("peer close of all: %.0f ms wall\n", Ms(closeWall));
    std::printf(
        "idle %.1f s with %d sockets selected: %.1f ms CPU (%.3f %% of a core), %d pump passes, %d "
        "messages\n",
        idleWall / 1000, count, idleCpu, idleCpu / idleWall * 100, passes, dispatched);
    // Exits 0 only when every socket connected, every line arrived, every close was seen and no
    // error came.
    return allData && allClosed && connected == count && errors == 0 ? 0 : 1;
}
