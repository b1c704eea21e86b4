/*
 * Plain-socket helpers that play the remote end in the module tests, on 127.0.0.1. Listener owns
 * its descriptor and closes it when destroyed. GreetingServer owns a Listener and a thread that
 * sends one line to each client; its destructor sets stop_ and joins that thread.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace nvxsock::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

// Binding port 0 lets the kernel choose, and getsockname reads back the port it picked.
int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

}  // namespace

Listener::Listener(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, backlog) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = BoundPort(fd_);
}

Listener::~Listener() {
    if (fd_ >= 0)
        ::close(fd_);
}

int Listener::Accept(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    // Accept waits up to timeoutMs and returns -1 when no client arrives in that time.
    if (poll(&p, 1, timeoutMs) <= 0)
        return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

int RefusingPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    const int port = BoundPort(fd);
    ::close(fd);  // bound, never listened: nothing answers there now
    return port;
}

bool SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

GreetingServer::GreetingServer(std::string line, int count)
    : listener_(count + 16), line_(std::move(line)), count_(count) {
    thread_ = std::thread([this] {
        // The 100 ms accept timeout lets the loop notice stop_ within a tenth of a second.
        while (!stop_ && served_ < count_) {
            const int fd = listener_.Accept(100);
            if (fd < 0)
                continue;
            SendAll(fd, line_);
            ::close(fd);
            ++served_;
        }
    });
}

GreetingServer::~GreetingServer() {
    stop_ = true;
    thread_.join();
}

}  // namespace nvxsock::test
