#pragma once
// A job object on the bus: the long work of one caller, with its progress, its end, and Cancel.
// The work runs on the service's worker; signals go out from there. Cancel comes from the bus's
// thread and is only a flag that the work asks at its safe points.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "nvxwin/usecases/Backend.h"

namespace sdbus {
class IConnection;
class IObject;
}  // namespace sdbus

namespace nvxd {

class Job {
public:
    // Registers the object at `path`; only `owner` (a unique bus name) may cancel it.
    Job(sdbus::IConnection& connection, std::string path, std::string owner);
    ~Job();

    const std::string& Path() const { return path_; }
    const std::string& Owner() const { return owner_; }
    // Events that the work reports to, emitting the job's signals.
    nvxwin::usecases::JobEvents Events();
    void Finish(const nvxwin::usecases::JobResult& result);
    void Cancel() { cancelled_ = true; }
    bool Done() const;

private:
    std::string path_, owner_;
    std::unique_ptr<sdbus::IObject> object_;
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;  // the properties, read on the bus's thread
    int progress_ = 0;
    std::string step_;
    bool done_ = false;
    nvxwin::usecases::JobResult result_;
};

}  // namespace nvxd
