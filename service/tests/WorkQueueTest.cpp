// The worker's queue and the bus's own lock: a finished task lets go of what it holds (a call's
// reply, whose end takes the bus's lock) without the queue's lock, so the bus's thread, holding its
// lock while it queues the next call, never waits on a worker that waits on it.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "../daemon/WorkQueue.h"

namespace nvxd {
namespace {

TEST(WorkQueue, AFinishedTaskGoesWithoutTheQueuesLock) {
    WorkQueue queue;
    std::mutex busLock;  // stands in for the bus library's lock
    std::promise<void> busHoldsItsLock, replyGoing;
    auto held = busHoldsItsLock.get_future().share();
    auto going = replyGoing.get_future();
    // What the task holds, like a reply: its end takes the bus's lock.
    struct Reply {
        Reply(std::mutex& bus, std::promise<void>& going) : bus(bus), going(going) {}
        std::mutex& bus;
        std::promise<void>& going;
        ~Reply() {
            going.set_value();
            std::lock_guard lock(bus);
        }
    };
    auto reply = std::make_shared<Reply>(busLock, replyGoing);
    queue.Post([reply, held] { held.wait(); });
    reply.reset();

    // The bus's thread: holding its lock, it queues the next call while the reply goes.
    auto bus = std::async(std::launch::async, [&] {
        std::lock_guard lock(busLock);
        busHoldsItsLock.set_value();
        going.wait();
        queue.Post([] {});
        queue.Stop();
    });
    auto worker = std::async(std::launch::async, [&] { queue.Run(std::chrono::hours(1)); });
    // A deadlock never ends; a minute is far beyond what the few steps take.
    ASSERT_EQ(worker.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "the worker and the bus's thread wait on each other";
    bus.get();
}

}  // namespace
}  // namespace nvxd
