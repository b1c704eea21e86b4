/*
 * Keeps each thread's last WinSock error and turns POSIX errno values and getaddrinfo results into
 * WinSock codes. The last error is per thread, so an error set on the resolver thread never shows
 * through WSAGetLastError on the pump's thread. ErrorFromAddrInfo hands EAI_SYSTEM to
 * ErrorFromErrno, so callers must pass errno exactly as it was right after the failing call.
 */
#include <netdb.h>

#include <cerrno>

#include "nvx/winsock/WinSock.h"

namespace nvx::winsock {

namespace {
// thread_local: every thread starts at 0 and reads and writes only its own value.
thread_local int lastError = 0;
}

int WSAGetLastError() {
    return lastError;
}
void WSASetLastError(int error) {
    lastError = error;
}

int ErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAENOTSOCK;  // a handle that is not an open socket
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        case EAGAIN:
        case EINPROGRESS:
            return WSAEWOULDBLOCK;  // non-blocking calls say "would block"
        case EALREADY:
            return WSAEALREADY;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        // A write after the peer has closed (EPIPE) is reported the same way as a reset.
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;
        // Running out of kernel buffers and running out of memory both come out as WSAENOBUFS.
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case ELOOP:
            return WSAELOOP;
        case ENAMETOOLONG:
            return WSAENAMETOOLONG;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        // Any errno not listed above, for example EIO, becomes WSAEINVAL, so a raw errno value
        // never reaches the caller.
        default:
            return WSAEINVAL;
    }
}

int ErrorFromAddrInfo(int result, int savedErrno) {
    switch (result) {
        case 0:
            return 0;
        case EAI_NONAME:
            return WSAHOST_NOT_FOUND;
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_FAIL:
            return WSANO_RECOVERY;
#ifdef EAI_NODATA
        case EAI_NODATA:
            return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
            return WSANO_DATA;
#endif
        case EAI_MEMORY:
            return WSAENOBUFS;
        // EAI_SYSTEM leaves the real cause in errno, so the saved value goes through the errno
        // table.
        case EAI_SYSTEM:
            return ErrorFromErrno(savedErrno);
        // Other failures, such as EAI_BADFLAGS or EAI_SERVICE, become WSANO_RECOVERY.
        default:
            return WSANO_RECOVERY;
    }
}

}  // namespace nvx::winsock
