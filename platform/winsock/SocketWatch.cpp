// The WinSock event rules over poll(): what each selected socket waits for, and which message
// each poll result becomes. Edge-triggered as WinSock is: FD_CONNECT once per attempt; FD_READ
// again only after the application has read (seen through the TCP byte counters, as the
// application reads the descriptor directly); FD_CLOSE once, when the data before the peer's
// close has been read. A socket that waits for nothing is not polled, so a pump with nothing to
// report sleeps.
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <mutex>

#include "Internal.h"

namespace nvx::winsock::detail::watch {

namespace {

struct Entry {
    HWND window = nullptr;
    UINT message = 0;
    long events = 0;
    bool connecting = false;  // a connection attempt is under way
    bool connected = false;
    bool readPosted = false;  // FD_READ posted; the application has not read since
    bool peerClosed = false;  // the peer closed while data was still unread
    bool ended = false;       // closed or reset, all data read: nothing more will happen
    int endError = 0;         // the WinSock error of the end (0 for a graceful close)
    bool closePosted = false;
    std::uint64_t consumedAtPost = 0;
    int pendingAtPost = 0;
    // Which socket the number stood for when it was selected: a host may close() it behind our
    // back and its number go to an unrelated socket, which must never be reported as this one.
    dev_t device = 0;
    ino_t inode = 0;
};

void Identify(SOCKET s, Entry& e) {
    struct stat status {};
    if (fstat(s, &status) == 0) {
        e.device = status.st_dev;
        e.inode = status.st_ino;
    }
}

bool StillTheSameSocket(SOCKET s, const Entry& e) {
    struct stat status {};
    return fstat(s, &status) == 0 && status.st_dev == e.device && status.st_ino == e.inode;
}

std::mutex mutex;
std::map<SOCKET, Entry>& Entries() {
    static auto* entries = new std::map<SOCKET, Entry>;
    return *entries;
}

int Pending(SOCKET s) {
    int n = 0;
    return ioctl(s, SIOCINQ, &n) == 0 ? n : 0;
}

// Bytes the application has taken from the socket so far: received minus still queued. Read
// twice around the queue length so that data arriving in between cannot skew it. Zero when the
// kernel does not count (then Pending decides).
std::uint64_t Consumed(SOCKET s, bool& counted) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        tcp_info before{};
        socklen_t length = sizeof before;
        if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &before, &length) != 0 ||
            length < offsetof(tcp_info, tcpi_bytes_received) + sizeof before.tcpi_bytes_received)
            break;
        const int queued = Pending(s);
        tcp_info after{};
        length = sizeof after;
        getsockopt(s, IPPROTO_TCP, TCP_INFO, &after, &length);
        if (after.tcpi_bytes_received == before.tcpi_bytes_received) {
            counted = true;
            return before.tcpi_bytes_received - static_cast<std::uint64_t>(queued);
        }
    }
    counted = false;
    return 0;
}

int SocketError(SOCKET s) {
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

bool IsStreamSocket(SOCKET s) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

bool IsConnected(SOCKET s) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

void Post(SOCKET s, const Entry& e, long event, int error) {
    PostMessage(e.window, e.message, static_cast<WPARAM>(s),
                WSAMAKESELECTREPLY(static_cast<unsigned>(event), static_cast<unsigned>(error)));
}

void PostRead(SOCKET s, Entry& e) {
    bool counted = false;
    e.consumedAtPost = Consumed(s, counted);
    e.pendingAtPost = Pending(s);
    e.readPosted = true;
    Post(s, e, FD_READ, 0);
}

// The connection is over: FD_CLOSE when selected, otherwise FD_READ (a read then tells the end);
// the socket is not polled any more.
void End(SOCKET s, Entry& e, int error) {
    e.ended = true;
    e.endError = error;
    if (e.events & FD_CLOSE) {
        e.closePosted = true;
        Post(s, e, FD_CLOSE, error);
    } else if ((e.events & FD_READ) && !e.readPosted) {
        PostRead(s, e);
    }
}

// True when the application has read since FD_READ was posted.
bool HasReadSincePost(SOCKET s, const Entry& e) {
    // What was waiting at the post is all gone: read (the most common case, and one call).
    const int pending = Pending(s);
    if (pending == 0 && e.pendingAtPost > 0)
        return true;
    bool counted = false;
    const std::uint64_t consumed = Consumed(s, counted);
    if (counted)
        return consumed != e.consumedAtPost;
    return pending == 0 || pending < e.pendingAtPost;
}

}  // namespace

void Forget(SOCKET s) {
    std::lock_guard lock(mutex);
    Entries().erase(s);
}

void ForgetWindow(HWND window) {
    std::lock_guard lock(mutex);
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.window == window ? entries.erase(it) : ++it;
}

void Clear() {
    std::lock_guard lock(mutex);
    Entries().clear();
}

bool IsSelected(SOCKET s) {
    std::lock_guard lock(mutex);
    const auto it = Entries().find(s);
    return it != Entries().end() && it->second.events != 0;
}

void Select(SOCKET s, HWND window, UINT message, long events) {
    {
        std::lock_guard lock(mutex);
        const bool known = Entries().count(s) != 0;
        Entry& e = Entries()[s];
        if (!known || !StillTheSameSocket(s, e)) {
            e = Entry{};
            Identify(s, e);
        }
        e.window = window;
        e.message = message;
        e.events = events;
        // A new selection reports data that is already waiting, and an end not reported yet.
        e.readPosted = false;
        e.peerClosed = false;
        if (!e.connecting && !e.ended)
            e.connected = IsConnected(s);
        if (e.ended && !e.closePosted && (events & FD_CLOSE)) {
            e.closePosted = true;
            Post(s, e, FD_CLOSE, e.endError);
        }
    }
    WakePump();
}

void ConnectStarted(SOCKET s) {
    {
        std::lock_guard lock(mutex);
        const bool known = Entries().count(s) != 0;
        Entry& e = Entries()[s];
        if (!known || !StillTheSameSocket(s, e)) {
            e = Entry{};
            Identify(s, e);
        }
        e.connecting = true;
        e.connected = false;
        e.readPosted = e.peerClosed = e.ended = e.closePosted = false;
        e.endError = 0;
    }
    WakePump();
}

void ConnectFailed(SOCKET s, int wsaError) {
    std::lock_guard lock(mutex);
    Entry& e = Entries()[s];
    e.connecting = e.connected = false;
    if (e.events & FD_CONNECT)
        Post(s, e, FD_CONNECT, wsaError);
}

void Prepare(std::vector<pollfd>& fds) {
    std::lock_guard lock(mutex);
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end();) {
        if (!StillTheSameSocket(it->first, it->second)) {
            it = entries.erase(it);  // the socket we watched is gone, whatever holds its number now
            continue;
        }
        const SOCKET s = it->first;
        Entry& e = it->second;
        ++it;
        if (e.ended || !IsWindow(e.window))
            continue;
        short wanted = 0;
        if (e.connecting) {
            wanted = POLLOUT;
        } else if (e.connected) {
            if (e.readPosted && HasReadSincePost(s, e))
                e.readPosted = false;
            const bool dataLeft = e.peerClosed && Pending(s) > 0;
            if ((e.events & FD_READ) && !e.readPosted)
                wanted |= POLLIN;
            if ((e.events & FD_CLOSE) && !dataLeft)
                wanted |= POLLRDHUP;
        }
        if (wanted)
            fds.push_back({s, wanted, 0});
    }
}

void Process(const pollfd* fds, std::size_t count) {
    std::lock_guard lock(mutex);
    auto& entries = Entries();
    for (std::size_t i = 0; i < count; ++i) {
        const pollfd& p = fds[i];
        if (!p.revents)
            continue;
        const auto it = entries.find(p.fd);
        if (it == entries.end())
            continue;
        const SOCKET s = it->first;
        Entry& e = it->second;
        // Closed behind our back, perhaps with its number taken by another socket, a file or a
        // pipe since: not ours to report (and a file would keep the pump from ever sleeping).
        if ((p.revents & POLLNVAL) || !IsStreamSocket(s) || !StillTheSameSocket(s, e)) {
            entries.erase(it);
            continue;
        }
        if (e.connecting) {
            const int error = SocketError(s);
            e.connecting = false;
            e.connected = error == 0;
            if (e.events & FD_CONNECT)
                Post(s, e, FD_CONNECT, ErrorFromErrno(error));
            continue;
        }
        if (!e.connected)
            continue;
        const bool hangUp = p.revents & (POLLRDHUP | POLLHUP);
        if (p.revents & POLLERR) {
            const int error = SocketError(s);
            End(s, e, error ? ErrorFromErrno(error) : WSAECONNRESET);
        } else if (Pending(s) > 0) {
            if (hangUp)
                e.peerClosed = true;
            if ((e.events & FD_READ) && !e.readPosted)
                PostRead(s, e);
        } else if (hangUp) {
            End(s, e, 0);
        }
    }
}

}  // namespace nvx::winsock::detail::watch
