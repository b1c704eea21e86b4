// The WinSock layer against real loopback sockets, with a window that records its messages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "nvx/winsock/GlobalMemory.h"
#include "nvx/winsock/WinSock.h"

using namespace nvx::winsock;
namespace ws = nvx::winsock;

namespace {

// Socket notifications and lookup completions use different messages, so Count sees only socket
// events.
constexpr UINT kSocketMessage = WM_USER + 101;
constexpr UINT kLookupMessage = WM_USER + 100;

// One message as the fixture's window received it, in arrival order.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Each test starts the layer with version 1.1 and gets a window that records every message. It
// also gets a listening loopback socket on a port the kernel picks.
class Layer : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        window = CreateHiddenWindow([this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            messages.push_back({m, w, l});
            return 1;
        });
        ASSERT_NE(window, nullptr);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the kernel choose; getsockname then reads the chosen port back into port.
        sockaddr_in a = Loopback(0);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        socklen_t length = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    void TearDown() override {
        // The window goes before WSACleanup, which stops watching every socket; the listener is
        // closed with ::close, outside the layer.
        DestroyWindow(window);
        ::close(listener);
        WSACleanup();
    }

    static sockaddr_in Loopback(int p) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(p));
        return a;
    }

    // A client socket selected for `events`, connected (FD_CONNECT seen), and its peer.
    void Connected(long events, SOCKET& client, int& peer) {
        client = ws::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GT(client, 2);
        // FD_CONNECT is always added so the wait below works whatever events the test asks for;
        // the selection also makes client non-blocking, so connect returns at once.
        ASSERT_EQ(WSAAsyncSelect(client, window, kSocketMessage, events | FD_CONNECT), 0);
        const sockaddr_in a = Loopback(port);
        EXPECT_EQ(ws::connect(client, reinterpret_cast<const sockaddr*>(&a), sizeof a), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        ASSERT_TRUE(PumpUntil([&] { return Count(FD_CONNECT) == 1; }));
        // Waits up to 5 s for the connection to be pending on the listener, so accept does not
        // block.
        pollfd p{listener, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        peer = ::accept(listener, nullptr, nullptr);
        // Cleared so each test counts only the messages after the connection.
        messages.clear();
    }

    // Pumps in 50 ms passes until done holds, giving up after 5 s.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            PumpMessages(std::chrono::milliseconds(50));
        }
        return true;
    }
    // About 100 ms of passes, used to show that no further message arrives.
    void PumpAWhile() {
        for (int i = 0; i < 5; ++i) PumpMessages(std::chrono::milliseconds(20));
    }
    std::size_t Count(unsigned event) const {
        std::size_t n = 0;
        for (const Message& m : messages)
            n += m.message == kSocketMessage && WSAGETSELECTEVENT(m.lParam) == event;
        return n;
    }

    HWND window = nullptr;
    std::vector<Message> messages;
    int listener = -1;
    int port = 0;
};

TEST(Startup, GrantsTheLowerOfTheRequestAndTwoPointTwo) {
    struct Case {
        WORD requested;
        int result;
        WORD granted;
    };
    // MAKEWORD(3, 1) has major 3, not below 2.2, so 2.2 is granted. MAKEWORD(0, 9) has major 0 and
    // is refused, yet its record is still filled, which the checks below rely on.
    for (const Case c :
         {Case{MAKEWORD(1, 1), 0, MAKEWORD(1, 1)}, Case{MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},
          Case{MAKEWORD(3, 1), 0, MAKEWORD(2, 2)}, Case{MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0}}) {
        WSADATA data;
        const int result = WSAStartup(c.requested, &data);
        EXPECT_EQ(result, c.result) << c.requested;
        EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
        EXPECT_STREQ(data.szSystemStatus, "Running");
        EXPECT_GT(data.iMaxSockets, 0);
        if (result == 0) {
            EXPECT_EQ(data.wVersion, c.granted);
            // Each success is ended at once, so the count is zero after the loop and the next
            // WSACleanup has nothing to end.
            EXPECT_EQ(WSACleanup(), 0);
        }
    }
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // No startup is outstanding, so socket fails before any descriptor is made.
    EXPECT_EQ(ws::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(Errors, MapErrnoAndResolverResultsToWinSockNumbers) {
    EXPECT_EQ(ErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(ErrorFromErrno(EADDRNOTAVAIL), 10049);
    // EINPROGRESS maps to the would-block number, and EBADF maps to WSAENOTSOCK rather than
    // WSAEBADF.
    EXPECT_EQ(ErrorFromErrno(EINPROGRESS), 10035);
    EXPECT_EQ(ErrorFromErrno(EBADF), 10038);
    EXPECT_EQ(ErrorFromErrno(ECONNRESET), 10054);
    EXPECT_EQ(ErrorFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(ErrorFromAddrInfo(EAI_NONAME, 0), 11001);
    EXPECT_EQ(ErrorFromAddrInfo(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(ErrorFromAddrInfo(EAI_FAIL, 0), 11003);
    // For EAI_SYSTEM the saved errno decides: EMFILE gives WSAEMFILE.
    EXPECT_EQ(ErrorFromAddrInfo(EAI_SYSTEM, EMFILE), 10024);
}

TEST_F(Layer, ConnectIsReportedOnceAndRefusalCarriesItsError) {
    SOCKET client;
    int peer;
    // Only FD_CONNECT is selected, and it has already been seen and cleared, so nothing more may
    // come.
    Connected(0, client, peer);
    PumpAWhile();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ErrorFromErrno(0), 0);
    closesocket(client);
    ::close(peer);

    const SOCKET refused = ws::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(refused, window, kSocketMessage, FD_CONNECT), 0);
    ::close(listener);  // nothing listens on the port any more
    // A fresh unbound socket keeps TearDown's close of listener valid.
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(port);
    // A selected socket gives WSAEWOULDBLOCK even when the refusal comes at once; the error
    // arrives in the FD_CONNECT message.
    EXPECT_EQ(ws::connect(refused, reinterpret_cast<const sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_CONNECT) == 1; }));
    // wParam names the socket, and the error sits in the high word of lParam.
    EXPECT_EQ(messages[0].wParam, static_cast<WPARAM>(refused));
    EXPECT_EQ(WSAGETSELECTERROR(messages[0].lParam), static_cast<unsigned>(WSAECONNREFUSED));
    PumpAWhile();
    // The refusal is reported once and never repeated.
    EXPECT_EQ(messages.size(), 1u);
    closesocket(refused);
}

TEST_F(Layer, ReadIsReportedAgainOnlyAfterTheApplicationReads) {
    SOCKET client;
    int peer;
    Connected(FD_READ | FD_CLOSE, client, peer);
    ::send(peer, "abc", 3, 0);
    // abc gives one FD_READ; def, arriving before any read, gives no second one.
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_READ) == 1; }));
    ::send(peer, "def", 3, 0);
    PumpAWhile();
    EXPECT_EQ(Count(FD_READ), 1u);

    char buffer[16];
    ASSERT_EQ(::recv(client, buffer, 2, 0), 2);  // data remains: reported again
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_READ) == 2; }));
    // The remaining 4 bytes (c, d, e, f) empty the socket, so no report follows.
    ASSERT_EQ(::recv(client, buffer, sizeof buffer, 0), 4);
    PumpAWhile();
    EXPECT_EQ(Count(FD_READ), 2u);  // all read, nothing new
    ::send(peer, "g", 1, 0);
    // New data after the socket was emptied is reported: the third FD_READ.
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_READ) == 3; }));

    // A new selection reports what waits at once.
    ASSERT_EQ(WSAAsyncSelect(client, window, kSocketMessage, FD_READ), 0);
    // g is still unread, so the new selection reports it at once as the fourth FD_READ, without
    // waiting for new data.
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_READ) == 4; }));
    // The peer is still open, so there is no FD_CLOSE.
    EXPECT_EQ(Count(FD_CLOSE), 0u);
    closesocket(client);
    ::close(peer);
}

TEST_F(Layer, CloseComesOnceAfterTheDataBeforeItIsRead) {
    SOCKET client;
    int peer;
    Connected(FD_READ | FD_CLOSE, client, peer);
    ::send(peer, "bye", 3, 0);
    ::close(peer);
    // The peer's end follows bye, but FD_CLOSE waits until bye has been read.
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_READ) == 1; }));
    PumpAWhile();
    EXPECT_EQ(Count(FD_CLOSE), 0u);
    char buffer[16];
    ASSERT_EQ(::recv(client, buffer, sizeof buffer, 0), 3);
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_CLOSE) == 1; }));
    // An orderly close carries error 0; FD_READ and FD_CLOSE are the only two messages.
    EXPECT_EQ(WSAGETSELECTERROR(messages.back().lParam), 0u);
    PumpAWhile();
    EXPECT_EQ(messages.size(), 2u);
    closesocket(client);
}

TEST_F(Layer, AResetConnectionClosesWithItsError) {
    SOCKET client;
    int peer;
    Connected(FD_READ | FD_CLOSE, client, peer);
    // Linger on with a zero timeout makes close send a reset instead of an orderly end.
    linger hard{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(peer);  // sends a reset
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_CLOSE) == 1; }));
    EXPECT_EQ(WSAGETSELECTERROR(messages.back().lParam), static_cast<unsigned>(WSAECONNRESET));
    PumpAWhile();
    // Only FD_CLOSE arrives: with FD_CLOSE selected, the reset is not also reported as FD_READ.
    EXPECT_EQ(messages.size(), 1u);
    closesocket(client);
}

TEST_F(Layer, AnEndWithoutFdCloseIsOneReadAndIsReportedWhenFdCloseIsSelectedLater) {
    SOCKET client;
    int peer;
    Connected(FD_READ, client, peer);
    linger hard{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(peer);
    // With FD_CLOSE not selected, the reset comes as a single FD_READ.
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_READ) == 1; }));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PumpMessages(std::chrono::milliseconds(20)), 0);
    // Three 20 ms passes must take at least 55 ms: the reset socket stays readable but no longer
    // wakes the pump.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55)) << "the pump sleeps";
    // Selecting FD_CLOSE afterwards reports the end that was held back, with its reset error.
    ASSERT_EQ(WSAAsyncSelect(client, window, kSocketMessage, FD_READ | FD_CLOSE), 0);
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_CLOSE) == 1; }));
    EXPECT_EQ(WSAGETSELECTERROR(messages.back().lParam), static_cast<unsigned>(WSAECONNRESET));
    closesocket(client);
}

TEST_F(Layer, AQuietSocketWakesNobody) {
    SOCKET client;
    int peer;
    Connected(FD_READ | FD_CLOSE, client, peer);
    ::send(peer, "x", 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return Count(FD_READ) == 1; }));
    // Unread data that was reported, and a selected socket with nothing: each pass sleeps its
    // whole wait and dispatches nothing.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PumpMessages(std::chrono::milliseconds(30)), 0);
    // 90 ms of waits, checked with 5 ms of margin.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(85));
    closesocket(client);
    ::close(peer);
}

TEST_F(Layer, ASocketClosedBehindItsBackAndItsNumberReusedIsDropped) {
    SOCKET client;
    int peer;
    Connected(FD_READ | FD_CLOSE, client, peer);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(client);                                // not closesocket: the layer does not know
    ASSERT_EQ(::dup2(pipeFds[0], client), client);  // the number now names a pipe
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);      // which stays readable
    // Gives the layer passes in which to meet the pipe under the socket's number.
    PumpAWhile();
    const auto start = std::chrono::steady_clock::now();
    // The readable pipe neither produces a message nor keeps the pump awake.
    EXPECT_EQ(PumpMessages(std::chrono::milliseconds(50)), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45)) << "the pump sleeps";
    EXPECT_TRUE(messages.empty());
    ::close(client);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(peer);
}

TEST_F(Layer, BindRefusesWhatWinSockRefuses) {
    const SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    for (const char* ip : {"255.255.255.255", "224.0.0.1", "203.0.113.7"}) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(ip);
        EXPECT_EQ(ws::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), SOCKET_ERROR) << ip;
        EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL) << ip;
    }
    closesocket(s);
    const sockaddr_in any = Loopback(0);
    // 1000000 is no open descriptor, so ::bind fails with EBADF, which maps to WSAENOTSOCK.
    EXPECT_EQ(ws::bind(1000000, reinterpret_cast<const sockaddr*>(&any), sizeof any), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(Layer, HandlesAreNeverTheStandardStreamsAndOnlySocketsAreClosed) {
    const int saved = ::dup(0);
    ::close(0);
    const SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_GT(s, 2);
    EXPECT_EQ(closesocket(s), 0);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A pipe is not a socket, so closesocket leaves it open, as the ::close below proves.
    EXPECT_EQ(closesocket(pipeFds[0]), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(::close(pipeFds[0]), 0) << "left open";
    ::close(pipeFds[1]);
    // pipeFds[1] is already closed, so the socket check fails before the window is looked at.
    EXPECT_EQ(WSAAsyncSelect(pipeFds[1], window, kSocketMessage, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(Layer, LookupWritesA32BitHostEntryIntoTheBuffer) {
    // A GHND block lies below 2 GiB, so the 32-bit pointers written into the entry can name it.
    auto* buffer = static_cast<char*>(GlobalLock(GlobalAlloc(GHND, 2048)));
    const HANDLE task = WSAAsyncGetHostByName(window, kLookupMessage, "localhost", buffer, 2048);
    ASSERT_NE(task, 0u);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].message, kLookupMessage);
    EXPECT_EQ(messages[0].wParam, task);
    EXPECT_EQ(WSAGETASYNCERROR(messages[0].lParam), 0u);
    HOSTENT32 entry;
    std::memcpy(&entry, buffer, sizeof entry);
    const auto base = reinterpret_cast<std::uintptr_t>(buffer);
    const unsigned used = WSAGETASYNCBUFLEN(messages[0].lParam);
    // More than the 16-byte entry is used, because the strings and lists follow it in the buffer.
    EXPECT_GT(used, sizeof entry);
    // Each pointer lies within the used part of the buffer.
    for (const std::uint32_t p : {entry.h_name, entry.h_aliases, entry.h_addr_list}) {
        EXPECT_GE(p, base);
        EXPECT_LT(p, base + used);
    }
    // The 32-bit values are widened back into pointers, which works only because the buffer is
    // low.
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(entry.h_name)), "localhost");
    std::uint32_t alias = 1, first = 0, ip = 0;
    // alias starts at 1 so an unwritten value fails; the list is empty, its first entry being the
    // zero that ends it.
    std::memcpy(&alias, reinterpret_cast<void*>(static_cast<std::uintptr_t>(entry.h_aliases)), 4);
    EXPECT_EQ(alias, 0u);
    std::memcpy(&first, reinterpret_cast<void*>(static_cast<std::uintptr_t>(entry.h_addr_list)), 4);
    std::memcpy(&ip, reinterpret_cast<void*>(static_cast<std::uintptr_t>(first)), 4);
    EXPECT_EQ(ip, htonl(INADDR_LOOPBACK));
}

TEST_F(Layer, LookupRefusesBadBuffersAndReportsWhatDoesNotFit) {
    char high[2048];  // on the stack: above 4 GiB
    EXPECT_EQ(WSAAsyncGetHostByName(window, kLookupMessage, "localhost", high, sizeof high), 0u);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    auto* low = static_cast<char*>(GlobalLock(GlobalAlloc(GPTR, 64)));
    // Length 8 is below sizeof(HOSTENT32), 16, so the call fails at once.
    EXPECT_EQ(WSAAsyncGetHostByName(window, kLookupMessage, "localhost", low, 8), 0u);
    EXPECT_EQ(WSAGetLastError(), WSAENOBUFS);
    EXPECT_EQ(WSAAsyncGetHostByName(window, kLookupMessage, nullptr, low, 64), 0u);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    // 20 bytes pass the size check but cannot hold the entry and its strings. The completion
    // reports WSAENOBUFS with the length needed, and the GPTR block, zeroed at allocation, stays
    // untouched.
    ASSERT_NE(WSAAsyncGetHostByName(window, kLookupMessage, "localhost", low, 20), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(WSAGETASYNCERROR(messages[0].lParam), static_cast<unsigned>(WSAENOBUFS));
    EXPECT_GT(WSAGETASYNCBUFLEN(messages[0].lParam), 20u);
    const char zeros[20] = {};
    EXPECT_EQ(std::memcmp(low, zeros, 20), 0) << "nothing written";
}

TEST_F(Layer, ACancelledLookupNeitherWritesNorReports) {
    auto* buffer = static_cast<char*>(GlobalLock(GlobalAlloc(GHND, 2048)));
    const HANDLE task = WSAAsyncGetHostByName(window, kLookupMessage, "localhost", buffer, 2048);
    // Cancelling succeeds once; after that the task is unknown.
    EXPECT_EQ(WSACancelAsyncRequest(task), 0);
    EXPECT_EQ(WSACancelAsyncRequest(task), SOCKET_ERROR);
    // A later lookup completes; the cancelled one never does.
    const HANDLE next = WSAAsyncGetHostByName(window, kLookupMessage, "localhost", buffer + 1024, 1024);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    PumpAWhile();
    // Only the later task's completion arrives.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, next);
    const char zeros[16] = {};
    EXPECT_EQ(std::memcmp(buffer, zeros, 16), 0);
}

TEST_F(Layer, ServicesComeFromTheServicesDatabase) {
    const SERVENT* smtp = ws::getservbyname("smtp", "tcp");
    ASSERT_NE(smtp, nullptr);
    // s_port is in network order; the services database gives smtp port 25.
    EXPECT_EQ(ntohs(static_cast<std::uint16_t>(smtp->s_port)), 25);
    EXPECT_STREQ(smtp->s_proto, "tcp");
    EXPECT_EQ(ws::getservbyname("nvx-no-such-service", "tcp"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANO_DATA);
}

}  // namespace

// A host that closes a selected socket with close() and gets its number back for an unrelated
// socket must hear nothing about the new one.
TEST_F(Layer, ANumberReusedAfterCloseIsNotReportedAsTheOldSocket) {
    // The new socket comes from ::socket, so the Forget in ws::socket never runs for the reused
    // number, and the layer must still report nothing for it.
    SOCKET client;
    int peer;
    Connected(FD_READ | FD_CLOSE, client, peer);
    ::close(client);  // behind the layer's back
    const int reused = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel gives the lowest free descriptor, here the number just closed.
    ASSERT_EQ(reused, client) << "the lowest free number comes back";
    const sockaddr_in a = Loopback(port);
    ASSERT_EQ(::connect(reused, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    const int otherPeer = ::accept(listener, nullptr, nullptr);
    ::send(otherPeer, "not yours", 9, 0);
    ::close(peer);
    PumpAWhile();
    EXPECT_EQ(Count(FD_READ), 0u);
    EXPECT_EQ(Count(FD_CLOSE), 0u);
    ::close(reused);
    ::close(otherPeer);
}
