#pragma once
// What the parts of the layer share: the queue's posting with a last-moment action, the socket
// watch that the pump polls, and the lookups that WSACleanup cancels.
#include <poll.h>

#include <functional>
#include <vector>

#include "nvx/winsock/WinSock.h"

namespace nvx::winsock::detail {

// Posts a message whose `beforeDispatch` runs on the pump's thread right before the window gets
// it; when it returns false the message is dropped.
bool PostWithAction(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    std::function<bool()> beforeDispatch);
void WakePump();
bool QueueWorks();

// The sockets selected by WSAAsyncSelect and their WinSock event state.
namespace watch {
void Forget(SOCKET s);
void ForgetWindow(HWND window);
void Clear();
bool IsSelected(SOCKET s);
void Select(SOCKET s, HWND window, UINT message, long events);
void ConnectStarted(SOCKET s);
void ConnectFailed(SOCKET s, int wsaError);
// Adds the pollfds of the sockets that wait for news (and posts what needs no wait).
void Prepare(std::vector<pollfd>& fds);
// Turns the poll results of those pollfds into messages.
void Process(const pollfd* fds, std::size_t count);
}  // namespace watch

namespace lookups {
void CancelAll();
}

bool Started();

}  // namespace nvx::winsock::detail
