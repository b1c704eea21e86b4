/*
 * Tests ConnectionPoint through Source, a container that owns one. The tests cover advising sinks
 * made by EventSink::Create, firing an event to them in the order they were advised, and
 * unadvising, including from inside a running event. They also check that a sink of another
 * interface is refused and that the point reports its interface and its container.
 */
#include <gtest/gtest.h>

#include "nvx/com/ConnectionPoint.h"

using namespace nvx::com;

namespace {

constexpr IID kEvents{0x0BADF00D, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kOther{0x0BADF00E, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// A container that owns one connection point and counts its references.
class Source final : public IConnectionPointContainer {
public:
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    // Release never deletes, since each Source lives on the stack; refs only lets a test see the
    // references the point takes on its owner.
    ULONG Release() override { return --refs; }
    HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(const IID&, IConnectionPoint**) override { return E_NOTIMPL; }

    ULONG refs = 1;
    ConnectionPoint point{*this, kEvents};
};

TEST(ConnectionPoint, FiresToEverySinkInDeclarationOrderUntilUnadvised) {
    Source source;
    std::vector<std::string> seen;
    auto first = EventSink::Create({kEvents}, [&](DISPID id, const std::vector<Variant>& args) {
        LONG n = 0;
        args.at(0).ToI4(n);
        seen.push_back("first " + std::to_string(id) + " " + std::to_string(n) + " " + args.at(1).ToUtf8());
    });
    auto second = EventSink::Create({kEvents}, [&](DISPID id, const std::vector<Variant>&) {
        seen.push_back("second " + std::to_string(id));
    });
    DWORD a = 0, b = 0;
    ASSERT_EQ(source.point.Advise(first.Get(), &a), S_OK);
    ASSERT_EQ(source.point.Advise(second.Get(), &b), S_OK);
    EXPECT_NE(a, b);
    source.point.Fire(3, {Variant::I4(9), Variant::Text("x")});
    ASSERT_EQ(source.point.Unadvise(a), S_OK);
    // A cookie that was already unadvised no longer names a connection.
    EXPECT_EQ(source.point.Unadvise(a), CONNECT_E_NOCONNECTION);
    source.point.Fire(4, {Variant::I4(1), Variant::Text("")});
    // The first sink read argument 0 as 9 and argument 1 as "x". After it was unadvised, only the
    // second sink saw event 4.
    EXPECT_EQ(seen, (std::vector<std::string>{"first 3 9 x", "second 3", "second 4"}));
}

TEST(ConnectionPoint, RefusesSinksOfOtherInterfacesAndKeepsItsOwnerAlive) {
    Source source;
    auto wrong = EventSink::Create({kOther}, nullptr);
    DWORD cookie = 7;
    EXPECT_EQ(source.point.Advise(wrong.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    // A refused advise still writes 0 into the cookie, replacing the 7 it held.
    EXPECT_EQ(cookie, 0u);
    IID iid{};
    ASSERT_EQ(source.point.GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kEvents);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(source.point.GetConnectionPointContainer(&container), S_OK);
    EXPECT_EQ(container, &source);
    // The container handed out carries a reference of its own, so refs goes from 1 to 2, and the
    // Release below gives it back.
    EXPECT_EQ(source.refs, 2u);
    container->Release();
}

TEST(ConnectionPoint, ASinkMayUnadviseItselfWhileAnEventRuns) {
    Source source;
    DWORD cookie = 0;
    int calls = 0;
    auto sink = EventSink::Create({kEvents}, [&](DISPID, const std::vector<Variant>&) {
        ++calls;
        source.point.Unadvise(cookie);
    });
    ASSERT_EQ(source.point.Advise(sink.Get(), &cookie), S_OK);
    // The point now holds the sink's only reference, so the Unadvise inside the callback drops
    // that last reference while the callback is still running.
    sink.Reset();  // the point holds the only reference now
    source.point.Fire(1, {});
    source.point.Fire(1, {});
    // The second Fire finds no sink left, so the callback ran just once.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(source.point.SinkCount(), 0u);
}

}  // namespace
