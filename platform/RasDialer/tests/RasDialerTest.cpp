/*
 * Drives RasSession, its entry list and its connection list against a scripted FakeRasBackend
 * installed with SetRasBackend, checking entry lookup, dialing, status polling and hang-up in one
 * sequence.
 */
#include "nvx/ras/RasDialer.h"

#include <gtest/gtest.h>

#include "nvx/ras/FakeRasBackend.h"

using namespace nvx::ras;

TEST(RasDialer, ClassesOverTheFakeBackend) {
    auto fake = std::make_shared<FakeRasBackend>();
    fake->entries = {{"Office", "alice", "pw"}, {"Home", "bob", ""}};
    fake->dialHandles = {42};
    // These statuses are answered in order, one per GetConnectStatus call: first a pending
    // ConnectDevice state, then Connected with error 0.
    fake->statuses = {{kPending, RASCS_ConnectDevice, ""}, {0, RASCS_Connected, ""}};
    SetRasBackend(fake);

    RasSession session;
    ASSERT_TRUE(session.Available());
    EXPECT_EQ(session.Entries().Count(), 2);
    EXPECT_EQ(session.Entries(1)->EntryName(), "Home");
    // Index 2 is past the two scripted entries, so the lookup gives nullptr.
    EXPECT_EQ(session.Entries(2), nullptr);
    EXPECT_EQ(session.Connections().Count(), 0);

    bool flag = true;
    std::int32_t handle = 0;
    session.Entries(0)->Dial(flag, "alice", "pw", handle);
    EXPECT_EQ(handle, 42);
    std::int32_t error = -1, state = -1;
    std::string text;
    auto connections = session.Connections();
    connections.GetConnectStatus(handle, error, state, text);
    EXPECT_EQ(state, RASCS_ConnectDevice);
    connections.GetConnectStatus(handle, error, state, text);
    EXPECT_EQ(state, RASCS_Connected);
    ASSERT_EQ(session.Connections().Count(), 1);
    EXPECT_EQ(session.Connections(0)->IPAddress(), "10.64.0.2");
    session.Connections(0)->HangUp();
    EXPECT_EQ(fake->hangUps, std::vector<std::int32_t>{42});
    EXPECT_EQ(session.Connections().Count(), 0);
    SetRasBackend(nullptr);
}
