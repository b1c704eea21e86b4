#pragma once
// The object /com/quorvan_miradex/Norvex1: every call is checked on the bus's thread (a bad
// argument is refused there, before anything is queued), polkit is asked for the caller's action
// without waiting for it, and once it has answered the call is queued for the worker, which sets
// the caller's language and does the work on the LocalBackend (or says no). Jobs get their own
// objects; a caller that leaves the bus withdraws its questions and cancels its jobs.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Authority.h"
#include "Job.h"
#include "WorkQueue.h"
#include "nvxwin/usecases/LocalBackend.h"

namespace sdbus {
class IConnection;
class IObject;
class IProxy;
}  // namespace sdbus

namespace nvxd {

// Who called, as the bus said, and what the call's options asked for.
struct Caller {
    std::string sender;
    bool interactive = false;
    std::string language;  // a locale name; empty: English
};

class Service {
public:
    // `bus` serves the calls and asks polkit (its loop runs on its own thread).
    Service(sdbus::IConnection& bus, WorkQueue& queue);
    ~Service();

    // The service is stopping: every job is cancelled where it still can be.
    void CancelAllJobs();

private:
    template <typename Result, typename Work>
    void Serve(Result&& result, const Caller& caller, const char* action, Work work);
    template <typename Result, typename Work>
    void StartJob(Result&& result, const Caller& caller, const char* action, Work work);
    // Queues `task` with polkit's verdict on `caller`'s `action`, once there is one.
    void WhenAllowed(const Caller& caller, const char* action, std::function<void(const Verdict&)> task);
    void CallerLeft(const std::string& name);

    sdbus::IConnection& bus_;
    WorkQueue& queue_;
    Authority authority_;
    nvxwin::usecases::LocalBackend backend_;
    std::unique_ptr<sdbus::IObject> object_;
    std::unique_ptr<sdbus::IProxy> busDaemon_;
    std::mutex jobsMutex_;
    std::vector<std::unique_ptr<Job>> jobs_;
    unsigned nextJob_ = 1;
};

}  // namespace nvxd
