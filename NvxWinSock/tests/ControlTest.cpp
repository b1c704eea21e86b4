// The control class on its own: drawing, and the table that turns notification messages into
// events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Identities.h"
#include "ModuleState.h"
#include "NvxWinSockCtrl.h"
#include "TypeLibrary.h"
#include "nvx/winsock/WinSock.h"

using namespace nvxsock;
using namespace nvx::com;
namespace ws = nvx::winsock;

namespace {

// Records each drawing call as one text line, so a test compares the whole sequence at once; any
// brush other than White shows as "?".
class RecordingPainter : public Painter {
public:
    void FillRect(const Rect& r, StockBrush brush) override {
        calls.push_back("FillRect " + Text(r) + (brush == StockBrush::White ? " white" : " ?"));
    }
    void Ellipse(const Rect& r) override { calls.push_back("Ellipse " + Text(r)); }
    static std::string Text(const Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    std::vector<std::string> calls;
};

// Each test builds the control directly with new rather than through COM, after starting the
// module's sockets, and advises a sink on its event connection point; each raised event is
// recorded as its DISPID followed by its arguments, text ones quoted, others as integers.
class Control : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ModuleState::Get().StartSockets());
        control = ComPtr<CNvxWinSockCtrl>::Attach(new CNvxWinSockCtrl);
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(control->FindConnectionPoint(kEventConnectionIid, point.Put()), S_OK);
        sink = EventSink::Create({kEventConnectionIid}, [this](DISPID id, const std::vector<Variant>& args) {
            std::string e = std::to_string(id);
            for (const Variant& a : args) {
                LONG n = 0;
                // The comma operator drops the result of ToI4, so an argument that does not
                // convert stays 0.
                e += a.vt() == VT_BSTR ? " \"" + a.ToUtf8() + "\"" : (a.ToI4(n), " " + std::to_string(n));
            }
            events.push_back(e);
        });
        ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    }
    void TearDown() override {
        // The control is released before the sockets are stopped, while the sockets layer is still
        // started.
        control.Reset();
        ModuleState::Get().StopSockets();
    }

    ComPtr<CNvxWinSockCtrl> control;
    ComPtr<EventSink> sink;
    DWORD cookie = 0;
    std::vector<std::string> events;
};

TEST_F(Control, DrawnWithoutAWindowItPaintsWhiteWithAnInscribedEllipse) {
    RecordingPainter painter;
    control->OnDraw(painter, Rect{2, 3, 42, 23});
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"FillRect 2,3,42,23 white", "Ellipse 2,3,42,23"}));
}

TEST_F(Control, DrawnWithAWindowItOnlyHidesIt) {
    ASSERT_TRUE(control->CreateControlWindow());
    ws::ShowWindow(control->Window(), ws::SW_SHOW);
    RecordingPainter painter;
    control->OnDraw(painter, Rect{0, 0, 10, 10});
    EXPECT_TRUE(painter.calls.empty());
    EXPECT_FALSE(ws::IsWindowVisible(control->Window()));
}

TEST_F(Control, SocketEventsBecomeEventsByTheTable) {
    struct Row {
        long event;
        int error;
        std::vector<std::string> raised;
    };
    // Reads raise RecvData (2) with empty text whatever the error; a clean connect raises Connect
    // (1); a failed connect raises SockError (3) with its error code; every close raises SockError
    // with -666 whatever its error; write and accept raise nothing.
    const Row rows[] = {
        {ws::FD_READ, 0, {"2 7 \"\""}},
        {ws::FD_READ, ws::WSAECONNRESET, {"2 7 \"\""}},  // the error is not examined
        {ws::FD_CONNECT, 0, {"1 7"}},
        {ws::FD_CONNECT, ws::WSAECONNREFUSED, {"3 7 10061"}},
        {ws::FD_CONNECT, ws::WSAETIMEDOUT, {"3 7 10060"}},
        {ws::FD_CLOSE, 0, {"3 7 -666"}},
        {ws::FD_CLOSE, ws::WSAECONNRESET, {"3 7 -666"}},
        {ws::FD_WRITE, 0, {}},
        {ws::FD_ACCEPT, 0, {}},
    };
    ASSERT_TRUE(control->CreateControlWindow());
    for (const Row& row : rows) {
        events.clear();
        const auto lParam =
            ws::WSAMAKESELECTREPLY(static_cast<unsigned>(row.event), static_cast<unsigned>(row.error));
        // The socket travels in wParam and comes back as the first event argument; the answer is 1
        // for every socket notification, even one that raises nothing.
        EXPECT_EQ(ws::SendMessage(control->Window(), kSocketEventMessage, 7, lParam), 1);
        EXPECT_EQ(events, row.raised) << row.event << "/" << row.error;
    }
    events.clear();
    // A message other than the socket notification gets 0 and raises no event.
    EXPECT_EQ(ws::SendMessage(control->Window(), ws::WM_USER + 5, 7, 0), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(Control, LookupCompletionsRaiseGotHostOrSockErrorForTheTask) {
    ASSERT_TRUE(control->CreateControlWindow());
    // An error, as a signed 16-bit number.
    EXPECT_EQ(ws::SendMessage(control->Window(), kLookupDoneMessage, 5, ws::WSAMAKEASYNCREPLY(0, 11001)), 1);
    // 0xFFFF in the error half comes out as -1, those bits read as a signed 16-bit value.
    EXPECT_EQ(ws::SendMessage(control->Window(), kLookupDoneMessage, 6, ws::WSAMAKEASYNCREPLY(0, 0xFFFF)), 1);
    // A completion of a lookup this control did not start has no buffer, so no entry to copy
    // (another lookup's buffer is never read in its place).
    ASSERT_NE(ModuleState::Get().NewLookupBuffer(), nullptr);
    // Task 8 reports no error and 40 bytes, yet the buffer taken from ModuleState just above is
    // not read; SockError with 10055 is raised for task 8 instead.
    EXPECT_EQ(ws::SendMessage(control->Window(), kLookupDoneMessage, 8, ws::WSAMAKEASYNCREPLY(40, 0)), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"3 5 11001", "3 6 -1", "3 8 10055"}));
}

TEST_F(Control, MethodsThatNeedTheWindowFailWithoutOne) {
    // Without CreateControlWindow a lookup gives 0 and AsyncSelect gives -1, while CreateSocket,
    // needing no window, still returns a descriptor.
    EXPECT_EQ(control->gethostbyname("localhost"), 0);
    const long s = control->CreateSocket("127.0.0.1");
    EXPECT_GT(s, 2);
    EXPECT_EQ(control->AsyncSelect(s, ws::FD_READ), -1);
    ws::closesocket(static_cast<ws::SOCKET>(s));
}

}  // namespace
