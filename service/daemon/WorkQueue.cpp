#include "WorkQueue.h"

namespace nvxd {

void WorkQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        lastActivity_ = Clock::now();
    }
    wake_.notify_one();
}

void WorkQueue::Touch() {
    std::lock_guard lock(mutex_);
    lastActivity_ = Clock::now();
}

void WorkQueue::Hold() {
    std::lock_guard lock(mutex_);
    ++held_;
}

void WorkQueue::Release() {
    {
        std::lock_guard lock(mutex_);
        if (held_ > 0)
            --held_;
        lastActivity_ = Clock::now();
    }
    wake_.notify_one();
}

void WorkQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_one();
}

void WorkQueue::Run(Clock::duration idle) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            // Gone before the lock is taken again: what the task holds (a call's reply) takes the
            // bus's own lock as it goes, and the bus's thread may be waiting in Post for ours.
            task = nullptr;
            lock.lock();
            lastActivity_ = Clock::now();  // the idle time counts from the end of the work
            continue;
        }
        if (stopped_)
            return;
        if (held_ > 0) {
            wake_.wait(lock);  // a Post, a Release or Stop wakes it
            continue;
        }
        const auto deadline = lastActivity_ + idle;
        if (Clock::now() >= deadline)
            return;
        wake_.wait_until(lock, deadline);
    }
}

}  // namespace nvxd
