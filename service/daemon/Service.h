#pragma once
// The object /com/quorvan_miradex/Norvex1: every call is checked on the bus's thread (a bad
// argument is refused there, before anything is queued), then queued for the worker, which asks
// polkit for the caller's action, sets the caller's language and does the work on the
// LocalBackend. Jobs get their own objects; a caller that leaves the bus cancels its jobs.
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
    // `bus` serves the calls (its loop runs on its own thread); `own` is the worker's connection
    // for its own calls (the caller's uid, polkit).
    Service(sdbus::IConnection& bus, sdbus::IConnection& own, WorkQueue& queue);
    ~Service();

    // The service is stopping: every job is cancelled where it still can be.
    void CancelAllJobs();

private:
    template <typename Result, typename Work>
    void Serve(Result&& result, const Caller& caller, const char* action, Work work);
    template <typename Result, typename Work>
    void StartJob(Result&& result, const Caller& caller, const char* action, Work work);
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
