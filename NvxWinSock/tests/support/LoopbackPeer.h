#pragma once
// Real TCP peers on 127.0.0.1 with ephemeral ports, for tests and benchmarks.
#include <atomic>
#include <string>
#include <thread>

namespace nvxsock::test {

// A listening socket whose connections the test accepts and drives itself.
class Listener {
public:
    explicit Listener(int backlog = 16);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    // The server side of the next connection, or -1 when none comes within the time.
    int Accept(int timeoutMs = 5000);

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens: connections to it are refused.
int RefusingPort();

// Serves `count` connections on its own thread: sends `line` on each and closes it.
class GreetingServer {
public:
    GreetingServer(std::string line, int count);
    ~GreetingServer();
    GreetingServer(const GreetingServer&) = delete;
    GreetingServer& operator=(const GreetingServer&) = delete;

    int port() const { return listener_.port(); }
    int Served() const { return served_; }

private:
    Listener listener_;
    std::string line_;
    int count_;
    std::atomic<int> served_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Writes all of `text` to a socket (the server side); false on failure.
bool SendAll(int fd, const std::string& text);

}  // namespace nvxsock::test
