#pragma once
// The service's one worker: every request that touches the machine runs here, one after the
// other, so two writers never meet and a save's version check and its write are one step. The
// bus's thread only takes calls in, checks them and queues them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace nvxd {

class WorkQueue {
public:
    using Clock = std::chrono::steady_clock;

    void Post(std::function<void()> task);
    // Something came in (a call that needs no worker, such as Cancel): the idle time starts again.
    void Touch();
    // Work that will be posted later (a call waiting for polkit's answer): the queue is not idle
    // while any is held. Release after the Post, so that no moment between looks idle.
    void Hold();
    void Release();
    // Runs the tasks until the queue has been empty for `idle`, or Stop; then runs what is left.
    void Run(Clock::duration idle);
    void Stop();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    Clock::time_point lastActivity_ = Clock::now();
    unsigned held_ = 0;
    bool stopped_ = false;
};

}  // namespace nvxd
