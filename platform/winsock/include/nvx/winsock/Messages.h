#pragma once
// Hidden windows with a message queue, as the sockets layer and in-process controls need them.
//
// One queue serves the process: any thread may post to it, and the thread that runs
// PumpMessages (the host's thread) dispatches every message to its window's procedure. The
// pump waits without spinning in one poll() over the wake-up eventfd of the queue and the
// sockets that WSAAsyncSelect watches (WinSock.h), so socket events and posted messages reach
// their windows in the order they happen.
#include <chrono>
#include <cstdint>
#include <functional>

namespace nvx::winsock {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window handle: a number that names the window, never an address.
struct HWND__;
using HWND = HWND__*;

inline constexpr UINT WM_USER = 0x0400;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A window that is never shown on a screen: it receives messages and can be hidden or shown
// (which only changes its visible flag). Windows start hidden. Null when the queue cannot work.
HWND CreateHiddenWindow(WindowProc procedure);
bool DestroyWindow(HWND window);  // messages still queued for it are dropped
bool IsWindow(HWND window);
bool ShowWindow(HWND window, int command);  // true when the window was visible before
bool IsWindowVisible(HWND window);

// Queues a message for the window; false when the window does not exist. Any thread.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once, on the caller's thread; 0 when there is no such window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One pass of the message loop: waits until a message is posted, a watched socket has news, or
// `maxWait` passes (a negative wait has no limit), then dispatches the messages queued at that
// point. Returns the number dispatched. Procedures may call it again (a modal loop).
int PumpMessages(std::chrono::milliseconds maxWait);

}  // namespace nvx::winsock
