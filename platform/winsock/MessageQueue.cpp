/*
 * Emulates hidden windows and their message queue around one eventfd that wakes the pump. A window
 * handle is a number mapped to a procedure and a visibility flag. PostMessage appends to a shared
 * queue and signals the eventfd; SendMessage calls the procedure at once on the caller's thread.
 * PumpMessages polls the eventfd together with the sockets the watch asks for, lets the watch turn
 * poll results into posts, then dispatches the messages queued at that moment, running each
 * message's beforeDispatch action first. Destroying a window also makes the watch forget that
 * window's sockets, and its queued messages are skipped when popped.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "Internal.h"
#include "nvx/winsock/Messages.h"

namespace nvx::winsock {

namespace {

struct WindowState {
    explicit WindowState(WindowProc p) : procedure(std::move(p)) {}
    WindowProc procedure;
    std::atomic<bool> visible{false};
};

struct Message {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::function<bool()> beforeDispatch;
};

class Queue {
public:
    // EFD_NONBLOCK means neither Wake nor Drain can block. If eventfd fails, Works is false and
    // Create refuses every window.
    Queue() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    bool Works() const { return wakeFd_ >= 0; }
    int WakeFd() const { return wakeFd_; }

    HWND Create(WindowProc procedure) {
        if (!Works())
            return nullptr;
        std::lock_guard lock(mutex_);
        // Ids start at 1 and only count up, so a handle is never nullptr and a destroyed window's
        // handle does not reach a later window.
        const std::uintptr_t id = nextId_++;
        windows_[id] = std::make_shared<WindowState>(std::move(procedure));
        return reinterpret_cast<HWND>(id);
    }

    bool Destroy(HWND window) {
        std::lock_guard lock(mutex_);
        return windows_.erase(Id(window)) != 0;
    }

    std::shared_ptr<WindowState> Find(HWND window) {
        std::lock_guard lock(mutex_);
        const auto it = windows_.find(Id(window));
        return it == windows_.end() ? nullptr : it->second;
    }

    // Messages for unknown windows are refused. The eventfd is written only after the lock is
    // released.
    bool Post(Message m) {
        {
            std::lock_guard lock(mutex_);
            if (!windows_.count(Id(m.window)))
                return false;
            messages_.push_back(std::move(m));
        }
        Wake();
        return true;
    }

    bool Pop(Message& m) {
        std::lock_guard lock(mutex_);
        if (messages_.empty())
            return false;
        m = std::move(messages_.front());
        messages_.pop_front();
        return true;
    }

    std::size_t Pending() {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }

    // Adds 1 to the eventfd counter, so several wakes before a drain amount to a single readable
    // event.
    void Wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }

    // Reading an eventfd returns the whole counter and resets it, so one read clears any number of
    // wakes.
    void Drain() {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
    }

private:
    static std::uintptr_t Id(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

    std::mutex mutex_;
    std::map<std::uintptr_t, std::shared_ptr<WindowState>> windows_;
    std::deque<Message> messages_;
    std::uintptr_t nextId_ = 1;
    int wakeFd_;
};

Queue& TheQueue() {
    static auto* queue = new Queue;  // the resolver thread may post until the process ends
    return *queue;
}

}  // namespace

namespace detail {

bool PostWithAction(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    std::function<bool()> beforeDispatch) {
    return TheQueue().Post(Message{window, message, wParam, lParam, std::move(beforeDispatch)});
}

void WakePump() {
    TheQueue().Wake();
}
bool QueueWorks() {
    return TheQueue().Works();
}

}  // namespace detail

HWND CreateHiddenWindow(WindowProc procedure) {
    return TheQueue().Create(std::move(procedure));
}

bool DestroyWindow(HWND window) {
    if (!TheQueue().Destroy(window))
        return false;
    detail::watch::ForgetWindow(window);
    return true;
}

bool IsWindow(HWND window) {
    return TheQueue().Find(window) != nullptr;
}

bool ShowWindow(HWND window, int command) {
    const auto state = TheQueue().Find(window);
    if (!state)
        return false;
    // Returns the previous visibility. Every command other than SW_HIDE shows the window.
    return state->visible.exchange(command != SW_HIDE);
}

bool IsWindowVisible(HWND window) {
    const auto state = TheQueue().Find(window);
    return state && state->visible;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return TheQueue().Post(Message{window, message, wParam, lParam, nullptr});
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto state = TheQueue().Find(window);
    // Runs synchronously on the caller's thread, bypassing the queue; an unknown window returns 0.
    return state ? state->procedure(window, message, wParam, lParam) : 0;
}

int PumpMessages(std::chrono::milliseconds maxWait) {
    Queue& queue = TheQueue();
    std::vector<pollfd> fds;
    // The wake fd is always fds[0], which is why Process receives the socket entries starting at
    // index 1.
    fds.push_back({queue.WakeFd(), POLLIN, 0});
    detail::watch::Prepare(fds);

    // -1 waits with no limit, and so does a negative maxWait. Queued messages make the poll return
    // at once. A large wait, such as 5000000000 ms, is clamped to INT_MAX.
    int timeout = -1;
    if (queue.Pending() > 0)
        timeout = 0;
    else if (maxWait.count() >= 0)
        timeout = static_cast<int>(std::min<std::chrono::milliseconds::rep>(maxWait.count(), INT_MAX));
    if (poll(fds.data(), fds.size(), timeout) > 0)
        detail::watch::Process(fds.data() + 1, fds.size() - 1);
    // Every message posted before this point is queued now and is dispatched below; what comes
    // later wakes the next pass. Draining here, after Process has posted, spares the next pass
    // a wake-up for messages this one handles.
    queue.Drain();

    // What is queued now; messages posted by the procedures wait for the next pass.
    int dispatched = 0;
    for (std::size_t n = queue.Pending(); n > 0; --n) {
        Message m;
        if (!queue.Pop(m))
            break;
        // A window destroyed after the post silently drops the message.
        const auto state = queue.Find(m.window);
        if (!state)
            continue;
        // When beforeDispatch returns false, the message is dropped and not counted.
        if (m.beforeDispatch && !m.beforeDispatch())
            continue;
        state->procedure(m.window, m.message, m.wParam, m.lParam);
        ++dispatched;
    }
    // Counts only the messages that reached a window procedure.
    return dispatched;
}

}  // namespace nvx::winsock
