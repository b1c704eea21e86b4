// The control through the real module, against real sockets on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>

#include <cstring>

#include "LoopbackPeer.h"
#include "ModuleHarness.h"
#include "nvx/com/PropertyPages.h"
#include "nvx/winsock/Testing.h"
#include "nvx/winsock/WinSock.h"

using namespace nvxsock::test;
using namespace nvx::com;
using ::testing::AnyOf;
using ::testing::Eq;

namespace {

// These are the control's dispatch ids as the tests call them; GetIDsOfNames is checked below to
// map a name onto kGetHostByName.
enum : DISPID {
    kVersion = 1,
    kSystemStatus = 2,
    kMaxSockets = 3,
    kHiVersion = 4,
    kDescription = 5,
    kCreateSocket = 6,
    kGetHostByName = 7,
    kGetServByName = 8,
    kAsyncSelect = 9,
    kConnectMethod = 10,
};

// This is the one mask the tests pass to AsyncSelect, to ask for read and close reports.
constexpr LONG kFdReadClose = 33;
// SockError carries this code when the peer has closed the connection.
constexpr LONG kPeerClosed = -666;
constexpr LONG kNotFound = nvx::winsock::WSAHOST_NOT_FOUND;
constexpr LONG kTryAgain = nvx::winsock::WSATRY_AGAIN;  // what a resolver without a reachable server says
// A name under .invalid never resolves, so a lookup of it fails with host-not-found, or with
// try-again when no server can be reached.
constexpr const char* kUnknownHost = "nvx-no-such-host.invalid";

class ControlModule : public ::testing::Test {
protected:
    // Registration has to happen before Open, so the class can be found in the hive. After Open,
    // the connected sink records every raised event into h.events.
    void SetUp() override {
        ASSERT_FALSE(ModulePath().empty());
        ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
        ASSERT_EQ(h.Open(), S_OK);
    }

    // The bind address goes in as text, and the I4 result is the socket handle that Connect and
    // closesocket take later.
    LONG CreateSocket(const char* bindIp) { return h.CallI4(kCreateSocket, {Variant::Text(bindIp)}); }

    // A host entry for "localhost" from a completed lookup.
    LONG ResolveLocalhost() {
        // Counting from the current size lets this run when events are already recorded; it then
        // waits for exactly one more.
        const std::size_t before = h.events.size();
        EXPECT_NE(h.CallI4(kGetHostByName, {Variant::Text("localhost")}), 0);
        EXPECT_TRUE(h.PumpUntilEvents(before + 1));
        const Event& e = h.events.back();
        EXPECT_EQ(e.id, kGotHost);
        // The first value of the GotHost event is the host-entry handle that Connect takes as its
        // third argument.
        return e.values.at(0);
    }

    LONG Connect(LONG socket, int port, LONG hostent) {
        // The port travels as an I2 and the static_cast keeps only its low 16 bits, so a port such
        // as 40000 arrives as -25536.
        return h.CallI4(kConnectMethod,
                        {Variant::I4(socket), Variant::I2(static_cast<SHORT>(port)), Variant::I4(hostent)});
    }

    // This counts the recorded events with this id, for checks that depend on how many arrived
    // rather than on their position.
    std::size_t Count(DISPID id) const {
        std::size_t n = 0;
        for (const Event& e : h.events) n += e.id == id;
        return n;
    }

    ModuleHarness h;
};

TEST_F(ControlModule, PropertiesReportTheSocketsLayerRecord) {
    Variant v;
    LONG n = 0;
    ASSERT_EQ(h.Get(kVersion, v), S_OK);
    EXPECT_EQ(v.vt(), VT_I2);
    v.ToI4(n);
    // 0x0101 is the version granted at startup and 0x0202 the highest one offered, matching the
    // ModuleState record.
    EXPECT_EQ(n, 0x0101);
    ASSERT_EQ(h.Get(kHiVersion, v), S_OK);
    v.ToI4(n);
    EXPECT_EQ(n, 0x0202);
    ASSERT_EQ(h.Get(kMaxSockets, v), S_OK);
    v.ToI4(n);
    EXPECT_GT(n, 0);
    ASSERT_EQ(h.Get(kSystemStatus, v), S_OK);
    EXPECT_EQ(v.ToUtf8(), "Running");
    ASSERT_EQ(h.Get(kDescription, v), S_OK);
    EXPECT_EQ(v.ToUtf8(), "NVX WinSock 2.2 on Linux sockets");
}

TEST_F(ControlModule, AssigningAnyPropertyIsAcceptedAndChangesNothing) {
    for (const DISPID id : {kVersion, kSystemStatus, kMaxSockets, kHiVersion, kDescription}) {
        Variant before;
        ASSERT_EQ(h.Get(id, before), S_OK);
        // Text properties get a string and the others a number, so each put reaches its property
        // with a value of that property's own type.
        Variant value = before.vt() == VT_BSTR ? Variant::Text("changed") : Variant::I2(7);
        // Automation requires a property put to name its single argument DISPID_PROPERTYPUT.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put{value.get(), &named, 1, 1};
        EXPECT_EQ(h.control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
                  S_OK)
            << id;
        Variant after;
        ASSERT_EQ(h.Get(id, after), S_OK);
        LONG a = 0, b = 0;
        // Each value is read both as a number and as text, so one comparison covers text and
        // numeric properties alike.
        before.ToI4(a), after.ToI4(b);
        EXPECT_EQ(after.ToUtf8(), before.ToUtf8()) << id;
        EXPECT_EQ(a, b) << id;
    }
}

// The socket-event table: connect once, nothing for data before FD_READ is selected, RecvData
// with empty Data only again after a read, SockError -666 once when the peer closes.
TEST_F(ControlModule, ReportsConnectDataAndCloseAsWinSockDoes) {
    Listener server;
    const LONG s = CreateSocket("127.0.0.1");
    ASSERT_GT(s, 2);
    const LONG hostent = ResolveLocalhost();
    // The lookup's GotHost event is dropped here, so the indexes below count from the connect.
    h.events.clear();

    // A result of -1 means the connect would block; success or failure then arrives later as a
    // Connect or SockError event.
    EXPECT_EQ(Connect(s, server.port(), hostent), -1);  // would block: the outcome is an event
    ASSERT_TRUE(h.PumpUntilEvents(1));
    EXPECT_TRUE(h.events[0].Is(kConnect, {s}));
    const int peer = server.Accept();
    ASSERT_GE(peer, 0);

    ASSERT_TRUE(SendAll(peer, "early"));
    h.PumpAWhile();
    // Data from the peer raises no event until AsyncSelect asks for reads.
    EXPECT_EQ(h.events.size(), 1u) << "nothing before FD_READ is selected";

    EXPECT_EQ(h.CallI4(kAsyncSelect, {Variant::I4(s), Variant::I4(kFdReadClose)}), 0);
    ASSERT_TRUE(h.PumpUntilEvents(2));
    // RecvData carries the socket and 0 with empty text, so it only announces that data is waiting
    // and delivers none of it.
    EXPECT_TRUE(h.events[1].Is(kRecvData, {s, 0}));
    EXPECT_EQ(h.events[1].text, "");

    ASSERT_TRUE(SendAll(peer, " and more"));
    h.PumpAWhile();
    // More bytes have arrived, but a second RecvData needs a read by the host first.
    EXPECT_EQ(Count(kRecvData), 1u) << "no new FD_READ before the host reads";

    char buffer[64];
    // The host reads with plain recv on the handle; 5 of the 14 bytes are taken, so 9 are left,
    // which re-arms the report.
    ASSERT_EQ(::recv(s, buffer, 5, 0), 5);  // part of it: the rest is reported again
    ASSERT_TRUE(h.PumpUntil([&] { return Count(kRecvData) == 2; }));
    ASSERT_EQ(::recv(s, buffer, sizeof buffer, 0), 9);
    h.PumpAWhile();
    // Once everything has been read, no further RecvData follows.
    EXPECT_EQ(Count(kRecvData), 2u);

    ::close(peer);
    ASSERT_TRUE(h.PumpUntil([&] { return Count(kSockError) == 1; }));
    EXPECT_TRUE(h.events.back().Is(kSockError, {s, kPeerClosed}));
    h.PumpAWhile();
    EXPECT_EQ(Count(kConnect), 1u);
    EXPECT_EQ(Count(kSockError), 1u);
    // Four events in all: one Connect, two RecvData and one SockError.
    EXPECT_EQ(h.events.size(), 4u);
    nvx::winsock::closesocket(s);
}

TEST_F(ControlModule, PeerClosingAfterDataIsReportedOnceTheDataIsRead) {
    Listener server;
    const LONG s = CreateSocket("127.0.0.1");
    const LONG hostent = ResolveLocalhost();
    Connect(s, server.port(), hostent);
    ASSERT_TRUE(h.PumpUntil([&] { return Count(kConnect) == 1; }));
    const int peer = server.Accept();
    ASSERT_TRUE(SendAll(peer, "last words"));
    ::close(peer);

    ASSERT_EQ(h.CallI4(kAsyncSelect, {Variant::I4(s), Variant::I4(kFdReadClose)}), 0);
    ASSERT_TRUE(h.PumpUntil([&] { return Count(kRecvData) == 1; }));
    h.PumpAWhile();
    // The close is held back while unread data stands before it.
    EXPECT_EQ(Count(kSockError), 0u) << "the close waits for the data before it";
    char buffer[64];
    // "last words" is 10 bytes; only after they are read is the close reported.
    ASSERT_EQ(::recv(s, buffer, sizeof buffer, 0), 10);
    ASSERT_TRUE(h.PumpUntil([&] { return Count(kSockError) == 1; }));
    EXPECT_TRUE(h.events.back().Is(kSockError, {s, kPeerClosed}));
    nvx::winsock::closesocket(s);
}

TEST_F(ControlModule, RefusedConnectionRaisesSockErrorForTheSocket) {
    const LONG s = CreateSocket("127.0.0.1");
    const LONG hostent = ResolveLocalhost();
    h.events.clear();
    // RefusingPort has nothing listening, so the refusal comes back later as an event.
    EXPECT_EQ(Connect(s, RefusingPort(), hostent), -1);
    ASSERT_TRUE(h.PumpUntilEvents(1));
    EXPECT_TRUE(h.events[0].Is(kSockError, {s, nvx::winsock::WSAECONNREFUSED}));
    h.PumpAWhile();
    // Only the SockError is recorded; no Connect follows a refusal.
    EXPECT_EQ(h.events.size(), 1u);
    nvx::winsock::closesocket(s);
}

TEST_F(ControlModule, LookupGivesAHostEntryWhoseAddressesAreRealMemory) {
    const LONG hostent = ResolveLocalhost();
    // The handle is the address of the 16-byte entry; its pointers are 32-bit addresses too.
    nvx::winsock::HOSTENT32 entry;
    // The handle is the entry's own 32-bit address. Widening it through uint32 and then uintptr_t
    // gives back a pointer only because lookup buffers lie below 4 GiB.
    std::memcpy(
        &entry,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(hostent))),
        sizeof entry);
    EXPECT_EQ(entry.h_addrtype, AF_INET);
    EXPECT_EQ(entry.h_length, 4);
    std::uint32_t first = 0;
    // h_addr_list points to a list of 32-bit addresses; the first one is read, and then four bytes
    // at that address.
    std::memcpy(&first, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry.h_addr_list)), 4);
    unsigned char ip[4];
    std::memcpy(ip, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first)), 4);
    EXPECT_EQ(ip[0], 127);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(entry.h_name)), "localhost");
}

TEST_F(ControlModule, FailedLookupRaisesSockErrorForTheTask) {
    const LONG task = h.CallI4(kGetHostByName, {Variant::Text(kUnknownHost)});
    ASSERT_NE(task, 0);
    ASSERT_TRUE(h.PumpUntilEvents(1));
    ASSERT_EQ(h.events[0].id, kSockError);
    // For a failed lookup, the first value of SockError is the task handle returned by CallI4, not
    // a socket.
    EXPECT_EQ(h.events[0].values[0], task);
    EXPECT_THAT(h.events[0].values[1], AnyOf(Eq(kNotFound), Eq(kTryAgain)));
    h.PumpAWhile();
    EXPECT_EQ(h.events.size(), 1u);
}

// Lookups under way at once each answer with their own result, whichever completes first.
TEST_F(ControlModule, TwoLookupsAtOnceEachReportTheirOwnResult) {
    Listener server;
    const LONG first = h.CallI4(kGetHostByName, {Variant::Text("localhost")});
    const LONG second = h.CallI4(kGetHostByName, {Variant::Text(kUnknownHost)});
    ASSERT_NE(first, 0);
    // Each lookup gets its own task handle.
    ASSERT_NE(second, first);
    ASSERT_TRUE(h.PumpUntilEvents(2));
    // The two lookups may complete in either order, so their events are found by id rather than by
    // index.
    const auto gotHost =
        std::find_if(h.events.begin(), h.events.end(), [](const Event& e) { return e.id == kGotHost; });
    const auto failed =
        std::find_if(h.events.begin(), h.events.end(), [](const Event& e) { return e.id == kSockError; });
    ASSERT_NE(gotHost, h.events.end());
    ASSERT_NE(failed, h.events.end());
    EXPECT_EQ(failed->values[0], second);
    // The entry from the first lookup must still lead to localhost after the second lookup has
    // failed.
    const LONG copy = gotHost->values[0];

    const LONG s = CreateSocket("127.0.0.1");
    h.events.clear();
    Connect(s, server.port(), copy);
    ASSERT_TRUE(h.PumpUntilEvents(1));
    EXPECT_TRUE(h.events[0].Is(kConnect, {s})) << "the first lookup's entry leads to localhost";
    nvx::winsock::closesocket(s);
}

// One control's CreateSocket never changes the address another control connects from.
TEST_F(ControlModule, EachControlConnectsFromItsOwnBindAddress) {
    // The second harness opens a control of its own.
    ModuleHarness other;  // a second host of its own, with its own hive
    ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
    ASSERT_EQ(other.Open(), S_OK);
    Listener server;
    const LONG hostent = ResolveLocalhost();
    const LONG s = CreateSocket("127.0.0.1");
    // This address cannot be bound here, so if it replaced h's bind address, the connect below
    // would end in SockError instead of Connect.
    other.CallI4(kCreateSocket, {Variant::Text("203.0.113.7")});  // not an address of this machine
    h.events.clear();
    Connect(s, server.port(), hostent);
    ASSERT_TRUE(h.PumpUntilEvents(1));
    EXPECT_TRUE(h.events[0].Is(kConnect, {s}));
    nvx::winsock::closesocket(s);
    other.Close();
}

TEST_F(ControlModule, BindAddressKeepsTheFirstFifteenCharacters) {
    Listener server;
    const LONG hostent = ResolveLocalhost();
    struct Case {
        const char* text;
        bool binds;
    };
    // "127.000.000.001" is a valid address only when cut after 15 characters; "127.0.0.1.and.m"
    // is not one.
    for (const Case c : {Case{"127.000.000.00199999", true}, Case{"127.0.0.1.and.more", false}}) {
        h.events.clear();
        const LONG s = CreateSocket(c.text);
        Connect(s, server.port(), hostent);
        ASSERT_TRUE(h.PumpUntilEvents(1)) << c.text;
        if (c.binds)
            EXPECT_TRUE(h.events[0].Is(kConnect, {s})) << c.text;
        else
            EXPECT_TRUE(h.events[0].Is(kSockError, {0, nvx::winsock::WSAEADDRNOTAVAIL})) << c.text;
        nvx::winsock::closesocket(s);
    }
}

TEST_F(ControlModule, BindFailureRaisesSockErrorWithoutATaskAndReturnsMinusOne) {
    Listener server;
    const LONG hostent = ResolveLocalhost();
    const LONG s = CreateSocket("203.0.113.7");  // not an address of this machine
    h.events.clear();
    EXPECT_EQ(Connect(s, server.port(), hostent), -1);
    // The bind failure is raised during the call itself, so it is checked without pumping.
    ASSERT_EQ(h.events.size(), 1u);  // raised during the call
    EXPECT_TRUE(h.events[0].Is(kSockError, {0, nvx::winsock::WSAEADDRNOTAVAIL}));
    nvx::winsock::closesocket(s);
}

TEST_F(ControlModule, ConnectBeforeAnyCreateSocketBindsTheEmptyAddressAndFails) {
    Listener server;
    const LONG hostent = ResolveLocalhost();
    // No CreateSocket has run on this control, so its bind address is still unset and the bind
    // fails. A raw Linux descriptor is accepted as the socket handle.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // a socket the host made itself
    h.events.clear();
    EXPECT_EQ(Connect(s, server.port(), hostent), -1);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_TRUE(h.events[0].Is(kSockError, {0, nvx::winsock::WSAEADDRNOTAVAIL}));
    ::close(s);
}

TEST_F(ControlModule, ServicePortsComeFromTheServicesDatabase) {
    EXPECT_EQ(h.CallI4(kGetServByName, {Variant::Text("smtp")}), 25);
    EXPECT_EQ(h.CallI4(kGetServByName, {Variant::Text("http")}), 80);
    // An unknown service gives 0 and raises no event.
    EXPECT_EQ(h.CallI4(kGetServByName, {Variant::Text("nvx-no-such-service")}), 0);
}

TEST_F(ControlModule, HandlesThatAreNotItsOwnAreRefusedNotFollowed) {
    Listener server;
    const LONG hostent = ResolveLocalhost();
    const LONG s = CreateSocket("127.0.0.1");
    // These are 0, an arbitrary number, an address four bytes into a real entry, and -1; none was
    // handed out by a lookup, so each is refused with WSAEFAULT instead of being read.
    for (const LONG bogus : {LONG{0}, LONG{12345}, hostent + 4, LONG{-1}}) {
        h.events.clear();
        EXPECT_EQ(Connect(s, server.port(), bogus), -1) << bogus;
        ASSERT_EQ(h.events.size(), 1u) << bogus;
        EXPECT_TRUE(h.events[0].Is(kSockError, {0, nvx::winsock::WSAEFAULT})) << bogus;
    }
    // A socket handle that is not open.
    const int closed = 1000000;  // above any descriptor this process can have
    h.events.clear();
    EXPECT_EQ(Connect(closed, server.port(), hostent), -1);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_TRUE(h.events[0].Is(kSockError, {0, nvx::winsock::WSAENOTSOCK}));
    // AsyncSelect on a socket that is not open returns -1.
    EXPECT_EQ(h.CallI4(kAsyncSelect, {Variant::I4(closed), Variant::I4(kFdReadClose)}), -1);
    // The control works on.
    h.events.clear();
    // After all the refusals, the same socket still connects normally.
    Connect(s, server.port(), hostent);
    ASSERT_TRUE(h.PumpUntilEvents(1));
    EXPECT_TRUE(h.events[0].Is(kConnect, {s}));
    nvx::winsock::closesocket(s);
}

TEST_F(ControlModule, BadDispatchCallsGetDispatchErrors) {
    HRESULT hr = S_OK;
    // 99 is not a dispatch id of the control.
    h.Call(99, {}, &hr);
    EXPECT_EQ(hr, DISP_E_MEMBERNOTFOUND);

    std::u16string unknown = u"NoSuchMember", upper = u"GETHOSTBYNAME";
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(h.control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    names[0] = upper.data();
    // Name lookup ignores case.
    EXPECT_EQ(h.control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kGetHostByName);

    // Arguments travel in reverse: the first one (the socket) is rgvarg[1].
    Variant text = Variant::Text("abc"), mask = Variant::I4(kFdReadClose);
    // The text "abc" cannot become the socket number, so the conversion fails, and argError
    // reports that argument's rgvarg index.
    VARIANT args[] = {*mask.get(), *text.get()};
    DISPPARAMS params{args, nullptr, 2, 0};
    UINT argError = 99;
    EXPECT_EQ(
        h.control->Invoke(kAsyncSelect, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argError),
        DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 1u);

    // Any riid other than IID_NULL is refused before the arguments are looked at.
    EXPECT_EQ(h.control->Invoke(kGetServByName, IID_IDispatch, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                                nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // AsyncSelect takes two arguments, so one is too few.
    h.Call(kAsyncSelect, {Variant::I4(5)}, &hr);
    EXPECT_EQ(hr, DISP_E_BADPARAMCOUNT);
    // 70000 does not fit the I2 port, so converting it overflows.
    h.Call(kConnectMethod, {Variant::I4(5), Variant::I4(70000), Variant::I4(0)}, &hr);
    EXPECT_EQ(hr, DISP_E_OVERFLOW);
    // None of the failed dispatch calls raised an event.
    EXPECT_TRUE(h.events.empty());
    // Text that is a number is converted, as automation does.
    EXPECT_EQ(h.CallI4(kGetServByName, {Variant::I4(25)}), 0);
    // Both texts convert to numbers; -1 is not an open socket, so the call returns -1.
    EXPECT_EQ(h.CallI4(kAsyncSelect, {Variant::Text("-1"), Variant::Text("33")}), -1);
}

TEST_F(ControlModule, NamesItsEventSourceAndOnlySinksThatAreConnectedHearEvents) {
    ComPtr<IProvideClassInfo2> info;
    ASSERT_EQ(h.control.As(IID_IProvideClassInfo2, info), S_OK);
    IID source{};
    ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, kEventIid);

    // The type library names the event interface by its own id; the connection point does not
    // answer to that one.
    ComPtr<ITypeInfo> coclass, events;
    ASSERT_EQ(info->GetClassInfo(coclass.Put()), S_OK);
    INT flags = 0;
    HREFTYPE ref = 0;
    // Implemented type 1 of the coclass is flagged as the default source, which is the event
    // interface.
    ASSERT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    ASSERT_EQ(coclass->GetRefTypeOfImplType(1, &ref), S_OK);
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, events.Put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kEventTypeLibIid);
    events->ReleaseTypeAttr(attr);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(h.control.As(IID_IConnectionPointContainer, container), S_OK);
    ComPtr<IConnectionPoint> other;
    // FindConnectionPoint answers only to kEventIid; the type library's own id for the event
    // interface gets CONNECT_E_NOCONNECTION.
    EXPECT_EQ(container->FindConnectionPoint(kEventTypeLibIid, other.Put()), CONNECT_E_NOCONNECTION);

    ASSERT_EQ(h.point->Unadvise(h.cookie), S_OK);
    h.cookie = 0;
    // A cookie that was never issued is refused.
    EXPECT_EQ(h.point->Unadvise(12345), CONNECT_E_NOCONNECTION);
    const LONG task = h.CallI4(kGetHostByName, {Variant::Text("localhost")});
    ASSERT_NE(task, 0);
    // With the sink unadvised, the lookup still runs, but nothing reaches h.events.
    h.PumpAWhile(10);
    EXPECT_TRUE(h.events.empty());
}

TEST_F(ControlModule, OffersOnePropertyPageWhichShowsNothingWithoutQt) {
    ComPtr<ISpecifyPropertyPages> specify;
    ASSERT_EQ(h.control.As(IID_ISpecifyPropertyPages, specify), S_OK);
    CAUUID pages;
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    // Exactly one page CLSID is listed, and the caller frees the array with CoTaskMemFree.
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_EQ(pages.pElems[0], kPageClsid);
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(
        CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.PutVoid()),
        S_OK);
    CoTaskMemFree(pages.pElems);
    PROPPAGEINFO info;
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(Utf8FromUtf16(info.pszTitle), "General");
    // The page is wider than it is tall.
    EXPECT_GT(info.size.cx, info.size.cy);
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Activate(nullptr, nullptr, TRUE), E_FAIL);  // a console host has no windows to show
}

TEST_F(ControlModule, AboutBoxInAConsoleHostWritesItsTexts) {
    ::testing::internal::CaptureStderr();
    HRESULT hr = E_FAIL;
    h.Call(DISPID_ABOUTBOX, {}, &hr);
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, S_OK);
    EXPECT_NE(text.find("About NvxWinSock Control"), std::string::npos) << text;
    EXPECT_NE(text.find("NvxWinSock Control, Version 1.0"), std::string::npos) << text;
}

TEST_F(ControlModule, ModuleStaysWhileAnythingHoldsItAndUnloadsAfter) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(
        CoGetClassObject(kControlClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
        S_OK);
    // The server lock keeps the module loaded after the factory pointer is released.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    h.Close();  // releases the control and asks the module
    EXPECT_TRUE(ModuleMapped()) << "the server lock keeps it";
    ASSERT_EQ(
        CoGetClassObject(kControlClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.PutVoid()),
        S_OK);
    factory->LockServer(FALSE);
    // The lock is dropped before the unload attempt, so only the held class object is left.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleMapped()) << "a class object reference keeps it";
    factory.Reset();
    CoFreeUnusedLibraries();
    // Nothing holds the module any more, so CoFreeUnusedLibraries unloads it.
    EXPECT_FALSE(IsModuleLoaded(ModulePath()));
    EXPECT_FALSE(ModuleMapped());
}

TEST(ControlModuleLoad, RefusesToLoadWhenTheSocketsLayerCannotStart) {
    ModuleHarness h;
    ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
    // This makes the next sockets startup fail with WSASYSNOTREADY, so loading the module is
    // refused.
    nvx::winsock::testing::SetStartupFault(nvx::winsock::WSASYSNOTREADY);
    ::testing::internal::CaptureStderr();
    const HRESULT hr = h.Open();
    const std::string message = ::testing::internal::GetCapturedStderr();
    // The fault is cleared before the asserts, so the reopen below and later tests start normally.
    nvx::winsock::testing::SetStartupFault(0);
    // A startup failure comes back from Open as a DLL init failure, and the module is not left
    // mapped.
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_DLL_INIT_FAILED));
    EXPECT_NE(message.find("cannot start the sockets layer"), std::string::npos) << message;
    EXPECT_FALSE(ModuleMapped());
    // Started again, it works.
    EXPECT_EQ(h.Open(), S_OK);
}

}  // namespace
