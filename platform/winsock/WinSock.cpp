/*
 * Implements the WinSock calls over Linux sockets: each call first checks that the layer is
 * started, then hands the work to the matching Linux call and turns any failure into a WinSock
 * number with ErrorFromErrno, stored through WSASetLastError. A process-wide count of startups,
 * guarded by startupMutex, tells whether the layer is started, and the last WSACleanup cancels
 * lookups and clears the detail::watch state. WSAAsyncSelect makes a socket non-blocking and
 * registers it with that watch state. connect reports its outcome through the watch state, while
 * socket and closesocket drop whatever state remains for a descriptor number.
 */
#include "nvx/winsock/WinSock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "Internal.h"
#include "nvx/winsock/Testing.h"

namespace nvx::winsock {

namespace {

// Guards startups and startupFault; every read and write of either takes it.
std::mutex startupMutex;
// Number of successful WSAStartup calls not yet ended by WSACleanup; the layer counts as started
// while it is above zero.
int startups = 0;
// While non-zero, WSAStartup returns this WinSock error instead of starting; set by
// testing::SetStartupFault.
int startupFault = 0;

constexpr const char* kDescription = "NVX WinSock 2.2 on Linux sockets";
constexpr const char* kStatus = "Running";

// The major version is the low byte of a version word and the minor the high byte, as MAKEWORD
// builds it: MAKEWORD(2, 1) is 0x0102, major 2, minor 1.
unsigned Major(WORD v) {
    return v & 0xFF;
}
unsigned Minor(WORD v) {
    return v >> 8;
}
// Compares major first, then minor: 1.9 is below 2.0, and 2.1 is below 2.2.
bool Below(WORD a, WORD b) {
    return Major(a) != Major(b) ? Major(a) < Major(b) : Minor(a) < Minor(b);
}

// How many sockets a process may have open: its descriptor limit, within the record's 16 bits
// (and the 15 bits of the automation property that reports it).
unsigned short MaxSockets() {
    // A failed getrlimit or an unlimited descriptor count gives the cap itself; a limit of 1024
    // gives 1024, one of 1048576 gives 32767.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 32767;
    return static_cast<unsigned short>(std::min<rlim_t>(limit.rlim_cur, 32767));
}

// Sets the thread's WinSock error and returns SOCKET_ERROR, which is -1 like INVALID_SOCKET, so
// functions returning either can end with it.
int Fail(int error) {
    WSASetLastError(error);
    return SOCKET_ERROR;
}

// A descriptor counts as a socket when getsockopt can read its SO_TYPE; a closed descriptor, a
// pipe or a regular file fails that.
bool IsSocket(SOCKET s) {
    int type = 0;
    socklen_t length = sizeof type;
    return s >= 0 && getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

// Errors of a connection attempt that WinSock reports through FD_CONNECT on a non-blocking socket.
bool IsConnectOutcome(int error) {
    return error == ECONNREFUSED || error == ETIMEDOUT || error == ENETUNREACH || error == EHOSTUNREACH ||
           error == ECONNRESET;
}

}  // namespace

namespace detail {
// Reads the count under the lock, so a caller on another thread sees a finished WSAStartup or
// WSACleanup.
bool Started() {
    std::lock_guard lock(startupMutex);
    return startups > 0;
}
}  // namespace detail

namespace testing {
void SetStartupFault(int error) {
    std::lock_guard lock(startupMutex);
    startupFault = error;
}
}  // namespace testing

// The record is filled before the lock and before any check, so a caller learns the supported
// versions even when startup fails; only a null record returns without it.
int WSAStartup(WORD versionRequested, WSADATA* data) {
    if (!data)
        return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    data->wHighVersion = kHighestVersion;
    // Request 1.1 grants 1.1; request 3.1 is not below 2.2 and grants 2.2.
    data->wVersion = Below(versionRequested, kHighestVersion) ? versionRequested : kHighestVersion;
    // The arrays are one longer than the LEN bound, so strncpy leaves their last byte at the zero
    // the memset put there.
    std::strncpy(data->szDescription, kDescription, WSADESCRIPTION_LEN);
    std::strncpy(data->szSystemStatus, kStatus, WSASYS_STATUS_LEN);
    data->iMaxSockets = MaxSockets();
    data->iMaxUdpDg = 65507;  // the largest IPv4 datagram payload
    data->lpVendorInfo = nullptr;

    std::lock_guard lock(startupMutex);
    // A test fault wins over every other check and does not count as a startup.
    if (startupFault)
        return startupFault;
    if (Major(versionRequested) < 1)
        return WSAVERNOTSUPPORTED;
    if (!detail::QueueWorks())
        return WSASYSNOTREADY;
    // Each success must be balanced by one WSACleanup.
    ++startups;
    return 0;
}

int WSACleanup() {
    {
        std::lock_guard lock(startupMutex);
        // Without a matching startup the count is left alone and the error goes to
        // WSAGetLastError, whereas WSAStartup returns its error directly.
        if (startups == 0)
            return Fail(WSANOTINITIALISED);
        // Only the call that brings the count to zero goes on to tear down, and it does so after
        // the lock is released.
        if (--startups > 0)
            return 0;
    }
    detail::lookups::CancelAll();
    detail::watch::Clear();
    return 0;
}

SOCKET socket(int family, int type, int protocol) {
    if (!detail::Started())
        return Fail(WSANOTINITIALISED);
    // SOCK_CLOEXEC keeps the socket out of programs started with exec.
    int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return Fail(ErrorFromErrno(errno));
    // Never hand out 0, 1 or 2: WinSock handles are never 0, and output meant for the standard
    // streams must not reach a peer.
    if (fd < 3) {
        // F_DUPFD_CLOEXEC gives the lowest free number from 3 up; errno is saved before close can
        // overwrite it, and the low descriptor is closed whether or not the copy succeeded.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        const int error = errno;
        ::close(fd);
        if (moved < 0)
            return Fail(ErrorFromErrno(error));
        fd = moved;
    }
    detail::watch::Forget(fd);  // a number used before starts afresh
    return fd;
}

int bind(SOCKET s, const sockaddr* address, socklen_t length) {
    if (!detail::Started())
        return Fail(WSANOTINITIALISED);
    if (!address)
        return Fail(WSAEFAULT);
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const std::uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        if (ip == INADDR_BROADCAST || IN_MULTICAST(ip))
            return Fail(WSAEADDRNOTAVAIL);
    }
    if (::bind(s, address, length) != 0)
        return Fail(ErrorFromErrno(errno));
    return 0;
}

int connect(SOCKET s, const sockaddr* address, socklen_t length) {
    if (!detail::Started())
        return Fail(WSANOTINITIALISED);
    if (!address)
        return Fail(WSAEFAULT);
    // Read before ::connect, so the outcome follows the selection that was in force when the
    // attempt started.
    const bool selected = detail::watch::IsSelected(s);
    if (::connect(s, address, length) == 0) {
        if (!selected)
            return 0;
        detail::watch::ConnectStarted(s);  // FD_CONNECT follows at once
        return Fail(WSAEWOULDBLOCK);
    }
    const int error = errno;
    // An attempt in progress gives WSAEWOULDBLOCK whether or not the socket is selected; the watch
    // state then waits for the attempt to end.
    if (error == EINPROGRESS) {
        detail::watch::ConnectStarted(s);
        return Fail(WSAEWOULDBLOCK);
    }
    // On a selected socket, an immediate refusal or unreachable network becomes a later FD_CONNECT
    // carrying that error, and the caller still sees WSAEWOULDBLOCK; other errors fail at once.
    if (selected && IsConnectOutcome(error)) {
        detail::watch::ConnectFailed(s, ErrorFromErrno(error));
        return Fail(WSAEWOULDBLOCK);
    }
    return Fail(ErrorFromErrno(error));
}

int closesocket(SOCKET s) {
    if (!detail::Started())
        return Fail(WSANOTINITIALISED);
    if (!IsSocket(s))
        return Fail(WSAENOTSOCK);  // never close a descriptor that is not a socket
    // The watch state is dropped before the close, so the number is forgotten before the kernel
    // can hand it out again.
    detail::watch::Forget(s);
    if (::close(s) != 0)
        return Fail(ErrorFromErrno(errno));
    return 0;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events) {
    if (!detail::Started())
        return Fail(WSANOTINITIALISED);
    if (!IsSocket(s))
        return Fail(WSAENOTSOCK);
    // The socket is checked first, so a descriptor that is not a socket gives WSAENOTSOCK whatever
    // the window.
    if (!IsWindow(window))
        return Fail(WSAEINVAL);
    // O_NONBLOCK is added to the existing flags and stays set even when events is zero.
    const int flags = fcntl(s, F_GETFL);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail(ErrorFromErrno(errno));
    detail::watch::Select(s, window, message, events);
    return 0;
}

SERVENT* getservbyname(const char* name, const char* protocol) {
    if (!detail::Started()) {
        WSASetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    if (!name) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    // thread_local storage keeps the result alive until the same thread calls again and lets
    // threads call at the same time; the returned SERVENT points into entry and buffer.
    thread_local servent entry;
    thread_local char buffer[4096];
    thread_local SERVENT result;
    servent* found = nullptr;
    // An unknown service gives 0 with found null, so both are checked.
    if (getservbyname_r(name, protocol, &entry, buffer, sizeof buffer, &found) != 0 || !found) {
        WSASetLastError(WSANO_DATA);
        return nullptr;
    }
    result.s_name = found->s_name;
    result.s_aliases = found->s_aliases;
    // The port is already in network order; only its width narrows, from int to short.
    result.s_port = static_cast<short>(found->s_port);
    result.s_proto = found->s_proto;
    return &result;
}

}  // namespace nvx::winsock
