/*
 * Exercises the process-wide message queue on the test's own thread. Posted messages reach their
 * window in posting order, a destroyed window's pending messages are dropped and later posts to it
 * fail, and SendMessage returns the procedure's result directly. It also checks that a pump with
 * no time limit wakes for a post from another thread. Finally, one pass dispatches only what was
 * queued when it began, and ShowWindow reports the earlier visible flag.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "nvx/winsock/Messages.h"

using namespace nvx::winsock;

namespace {

TEST(Messages, ArriveInOrderAtTheirWindowAndOnlyWhilstItExists) {
    std::vector<std::pair<UINT, WPARAM>> seen;
    // Window a records the message and its wParam; b records 999 in place of wParam, so a message
    // delivered to the wrong window stands out.
    HWND a = CreateHiddenWindow([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        seen.emplace_back(m, w);
        return 7;
    });
    HWND b = CreateHiddenWindow([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        seen.emplace_back(m, 999);
        return 0;
    });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_TRUE(PostMessage(a, WM_USER + 1, 1, 0));
    EXPECT_TRUE(PostMessage(b, WM_USER + 2, 2, 0));
    EXPECT_TRUE(PostMessage(a, WM_USER + 3, 3, 0));
    EXPECT_TRUE(DestroyWindow(b));  // its queued message is dropped
    // Of three posted messages only a's two are dispatched; with a zero wait the pass does not
    // sleep.
    EXPECT_EQ(PumpMessages(std::chrono::milliseconds(0)), 2);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 1, 1}, {WM_USER + 3, 3}}));
    EXPECT_FALSE(PostMessage(b, WM_USER, 0, 0));
    EXPECT_FALSE(IsWindow(b));
    // 7 is the return value of a's procedure; the destroyed window b gives 0.
    EXPECT_EQ(SendMessage(a, WM_USER, 4, 0), 7);
    EXPECT_EQ(SendMessage(b, WM_USER, 4, 0), 0);
    DestroyWindow(a);
}

TEST(Messages, APostFromAnotherThreadWakesAWaitingPump) {
    int received = 0;
    HWND w = CreateHiddenWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++received; });
    // The post comes 50 ms into a wait without limit, so only the queue's wake-up can end that
    // wait.
    std::thread poster([w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessage(w, WM_USER, 0, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    // The 10 s bound only keeps a pump that never wakes from hanging the test.
    while (received == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        PumpMessages(std::chrono::milliseconds(-1));
    poster.join();
    EXPECT_EQ(received, 1);
    DestroyWindow(w);
}

TEST(Messages, MessagesPostedWhileDispatchingWaitForTheNextPass) {
    int count = 0;
    HWND w = nullptr;
    // The procedure posts again on its first two calls, giving three messages in all.
    w = CreateHiddenWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        if (++count < 3)
            PostMessage(w, WM_USER, 0, 0);
        return 0;
    });
    PostMessage(w, WM_USER, 0, 0);
    // Each pass dispatches the one message queued when it began; the one the procedure posts waits
    // for the next pass, and the fourth pass finds none.
    EXPECT_EQ(PumpMessages(std::chrono::milliseconds(0)), 1);
    EXPECT_EQ(PumpMessages(std::chrono::milliseconds(0)), 1);
    EXPECT_EQ(PumpMessages(std::chrono::milliseconds(0)), 1);
    EXPECT_EQ(PumpMessages(std::chrono::milliseconds(0)), 0);
    DestroyWindow(w);
}

TEST(Messages, WindowsStartHiddenAndShowWindowTellsThePreviousState) {
    HWND w = CreateHiddenWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_FALSE(IsWindowVisible(w));
    // False because the window was hidden before; the SW_HIDE below returns true because it was
    // then visible.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    DestroyWindow(w);
}

}  // namespace
