#pragma once
// WinSock 1.1, as much of it as our socket control needs, over Linux sockets.
//
// Socket handles are the Linux file descriptors (never 0, 1 or 2). Errors are WinSock's numbers,
// kept per thread for WSAGetLastError. WSAAsyncSelect reports network events as window messages
// (Messages.h) with the WinSock rules: the socket becomes non-blocking; FD_CONNECT comes once
// when a connection attempt ends; FD_READ comes when data arrives and again only after the
// application has read from the socket (and data remains or new data comes); FD_CLOSE comes
// once, after the peer closed and the data before it has been read. FD_READ, FD_CONNECT and
// FD_CLOSE are reported; other event bits are accepted and never reported.
//
// WSAAsyncGetHostByName resolves on a resolver thread; the host entry is written into the
// caller's buffer on the pump's thread, just before the completion message reaches the window.
// Its pointers are 32-bit values that point into the buffer itself, which must therefore lie
// below 4 GiB (GlobalMemory.h gives such blocks).
#include <sys/socket.h>

#include <cstdint>

#include "nvx/winsock/Messages.h"

namespace nvx::winsock {

using SOCKET = int;
using WORD = std::uint16_t;
using HANDLE = std::uint32_t;  // a lookup task; 0 is none

inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr WORD MAKEWORD(unsigned low, unsigned high) {
    return static_cast<WORD>((low & 0xFF) | (high & 0xFF) << 8);
}

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

// The version this layer implements at most.
inline constexpr WORD kHighestVersion = MAKEWORD(2, 2);

// Starts the layer for a caller: 0, or WSAVERNOTSUPPORTED for a version below 1.0 (the record
// still tells what is supported), WSASYSNOTREADY when the message queue cannot work, WSAEFAULT
// for a null record. The granted version is the lower of the request and kHighestVersion.
int WSAStartup(WORD versionRequested, WSADATA* data);
// Ends one WSAStartup; the last one cancels pending lookups and stops watching every socket
// (the sockets themselves belong to the application and stay open).
int WSACleanup();

int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int family, int type, int protocol);
// Also refuses what WinSock refuses and Linux allows: the broadcast and multicast addresses
// (WSAEADDRNOTAVAIL).
int bind(SOCKET s, const sockaddr* address, socklen_t length);
// On a socket selected by WSAAsyncSelect: SOCKET_ERROR with WSAEWOULDBLOCK, the outcome follows
// as FD_CONNECT.
int connect(SOCKET s, const sockaddr* address, socklen_t length);
int closesocket(SOCKET s);

inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

// Replaces the socket's selection; a zero `events` stops the reports.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);

// lParam of the notification messages: the event or buffer length in the low word, the error in
// the high word.
inline constexpr LPARAM WSAMAKESELECTREPLY(unsigned event, unsigned error) {
    return static_cast<LPARAM>((event & 0xFFFF) | (error & 0xFFFF) << 16);
}
inline constexpr LPARAM WSAMAKEASYNCREPLY(unsigned length, unsigned error) {
    return WSAMAKESELECTREPLY(length, error);
}
inline constexpr unsigned WSAGETSELECTEVENT(LPARAM l) {
    return static_cast<unsigned>(l) & 0xFFFF;
}
inline constexpr unsigned WSAGETSELECTERROR(LPARAM l) {
    return static_cast<unsigned>(l) >> 16 & 0xFFFF;
}
inline constexpr unsigned WSAGETASYNCBUFLEN(LPARAM l) {
    return WSAGETSELECTEVENT(l);
}
inline constexpr unsigned WSAGETASYNCERROR(LPARAM l) {
    return WSAGETSELECTERROR(l);
}

// A host entry with 32-bit fields, as a 32-bit WinSock lays it out.
struct HOSTENT32 {
    std::uint32_t h_name;       // char*
    std::uint32_t h_aliases;    // char** (zero-ended list)
    std::uint16_t h_addrtype;   // AF_INET
    std::uint16_t h_length;     // 4
    std::uint32_t h_addr_list;  // char** (zero-ended list of IPv4 addresses in network order)
};
static_assert(sizeof(HOSTENT32) == 16);

inline constexpr int MAXGETHOSTSTRUCT = 1024;

// Starts a lookup of the IPv4 addresses of `name` (a host name or a dotted address). Returns the
// task handle, or 0 with the error set (WSAEFAULT for a buffer above 4 GiB or no name, WSAENOBUFS
// for a buffer smaller than a host entry). The completion message carries the task in wParam
// and WSAMAKEASYNCREPLY(length used, error) in lParam; an entry that does not fit gives
// WSAENOBUFS with the length it needs.
HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buffer, int length);
int WSACancelAsyncRequest(HANDLE task);

struct SERVENT {
    char* s_name;
    char** s_aliases;
    short s_port;  // network byte order
    char* s_proto;
};
// From the services database (/etc/services). The result lives until the thread's next call;
// null with WSANO_DATA when the service is unknown.
SERVENT* getservbyname(const char* name, const char* protocol);

// WinSock error numbers.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAELOOP = 10062;
inline constexpr int WSAENAMETOOLONG = 10063;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// The WinSock number for an errno value, and for a getaddrinfo result.
int ErrorFromErrno(int error);
int ErrorFromAddrInfo(int result, int savedErrno);

}  // namespace nvx::winsock
