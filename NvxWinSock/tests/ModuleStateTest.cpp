/*
 * Tests the process-wide ModuleState and BindAddress directly, without the control. The fixture
 * starts the sockets layer before each test and stops it after, so Record and the lookup buffers
 * are only used while it runs. Lookup buffers must end below the 4 GiB line, so their addresses
 * fit the 32-bit pointer fields of a host entry. A hand-built entry then shows which handles
 * CopyHostEntry and FirstAddress accept.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ModuleState.h"

using namespace nvxsock;
namespace ws = nvx::winsock;

namespace {

class State : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(state.StartSockets()); }
    void TearDown() override { state.StopSockets(); }
    // Get returns a reference to one shared instance, so every test in this fixture works on the
    // same state, including buffers handed out by earlier tests.
    ModuleState& state = ModuleState::Get();
};

TEST_F(State, RecordIsTheGrantedVersionOneDotOne) {
    EXPECT_EQ(state.Record().wVersion, 0x0101);
    EXPECT_EQ(state.Record().wHighVersion, 0x0202);
}

TEST(BindAddress, KeepsFifteenCharactersUpToANul) {
    BindAddress address;
    EXPECT_STREQ(address.c_str(), "");
    address.Set("192.168.100.200ABCDE");
    EXPECT_STREQ(address.c_str(), "192.168.100.200");
    address.Set(std::string("10.0.0.1\0junk", 13));
    EXPECT_STREQ(address.c_str(), "10.0.0.1");
}

TEST_F(State, LookupBuffersAreLowZeroedAndStayWhileNewOnesComeIn) {
    char* first = state.NewLookupBuffer();
    ASSERT_NE(first, nullptr);
    // The whole buffer has to end within 32 bits, because copied entries store its addresses in
    // uint32 fields.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(first) + kLookupBufferSize, 0xFFFFFFFFu);
    for (int i = 0; i < kLookupBufferSize; ++i) ASSERT_EQ(first[i], 0);
    std::memset(first, 1, 16);
    char* second = state.NewLookupBuffer();
    EXPECT_NE(second, first);
    EXPECT_EQ(first[0], 1) << "the earlier buffer stays allocated";
    const char stranger[16] = {};
    EXPECT_EQ(state.CopyHostEntry(stranger), 0u) << "only its own buffers are copied";
}

TEST_F(State, OnlyCopiesItHandedOutThatPointIntoABufferYieldAnAddress) {
    char* buffer = state.NewLookupBuffer();
    const auto base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer));
    // An entry with one address, 10.1.2.3, laid out as the resolver does.
    const ws::HOSTENT32 entry{base + 28, base + 16, AF_INET, 4, base + 20};
    std::memcpy(buffer, &entry, sizeof entry);
    const std::uint32_t list[2] = {base + 32, 0};
    std::memcpy(buffer + 20, list, sizeof list);
    const unsigned char ip[4] = {10, 1, 2, 3};
    std::memcpy(buffer + 32, ip, 4);

    const std::uint32_t copy = state.CopyHostEntry(buffer);
    ASSERT_NE(copy, 0u);
    const auto address = state.FirstAddress(copy);
    ASSERT_TRUE(address);
    EXPECT_EQ(std::memcmp(&*address, ip, 4), 0);
    EXPECT_FALSE(state.FirstAddress(base)) << "the buffer itself is no copy";
    EXPECT_FALSE(state.FirstAddress(0));
    EXPECT_FALSE(state.FirstAddress(copy + 1));

    // A copy whose list points outside every lookup buffer.
    const ws::HOSTENT32 stray{0, 0, AF_INET, 4, 0x1000};
    std::memcpy(buffer, &stray, sizeof stray);
    EXPECT_FALSE(state.FirstAddress(state.CopyHostEntry(buffer)));
}

}  // namespace
