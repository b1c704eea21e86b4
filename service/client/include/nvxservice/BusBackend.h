#pragma once
// The Backend over the system bus: every operation is a call to nvxd, which does it as root
// after polkit said yes. Both front ends link this. The service's refusals come back as
// `Refusal`s of the same kind; "not authorized" is text 1700 in this process's language.
// A job's signals are handled on the calling thread while it waits; when `events.cancelled`
// turns true the job is asked to Cancel once, and the wait goes on to its end.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "nvxwin/usecases/Backend.h"

namespace sdbus {
class IConnection;
class IProxy;
class MethodCall;
class MethodReply;
}  // namespace sdbus

namespace nvxservice {

struct ClientOptions {
    bool interactive = false;  // polkit may ask this caller (a terminal or a desktop agent)
    std::string language;      // the locale name for the service's texts
    // Called every few hundredths of a second while a call waits for its answer (polkit may be
    // asking the person for a password meanwhile): a window repaints there. Empty: the call
    // simply blocks.
    std::function<void()> whileWaiting;
};

class BusBackend : public nvxwin::usecases::Backend {
public:
    // Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS is honoured); throws Refusal{Failed}
    // when there is none.
    explicit BusBackend(ClientOptions options);
    ~BusBackend() override;

    // Whether the system bus can be reached and has (or can start) nvxd.
    static bool ServiceReachable();

    nlohmann::json Status() override;
    nvxwin::usecases::Versioned<std::string> Ticket() override;
    std::string SaveComments(const nvxwin::usecases::Fields& fields, const std::string& version) override;
    nvxwin::usecases::Versioned<nvxwin::usecases::Fields> Options() override;
    nvxwin::usecases::Versioned<nvxwin::usecases::Fields> SaveOptions(const nvxwin::usecases::Fields& changes,
                                                                      const std::string& version) override;

    nvxwin::usecases::JobResult SendTicket(nvxwin::usecases::JobEvents& events) override;
    nvxwin::usecases::JobResult CheckVersion(nvxwin::usecases::UpdateKind kind,
                                             nvxwin::usecases::JobEvents& events) override;
    nvxwin::usecases::JobResult DownloadBIOS(nvxwin::usecases::JobEvents& events) override;
    nvxwin::usecases::JobResult UpdatePackage(nvxwin::usecases::JobEvents& events) override;

    nvxwin::usecases::Fields Versions(nvxwin::usecases::UpdateKind kind) override;
    nvxwin::usecases::FlashPlan BIOSFlashPlan() override;
    bool BIOSPasswordNeeded() override;
    nvxwin::usecases::JobResult ScheduleOfflineRun(nvxwin::usecases::OfflineRun run, bool clearBIOSSettings,
                                                   const std::string& biosPassword,
                                                   nvxwin::usecases::JobEvents& events) override;
    void Restart() override;

private:
    template <typename... Results, typename... Args>
    void Call(const char* method, std::tuple<Results&...> results, const Args&... args);
    sdbus::MethodReply Send(sdbus::MethodCall& call);
    // Handles what arrives on the connection, waiting up to `wait` at a time for more, until
    // `finished` says so; `between` runs after each wait. The caller's thread drives the
    // connection, so its own work goes on between the waits.
    void Drive(const std::function<bool()>& finished, std::chrono::milliseconds wait,
               const std::function<void()>& between);
    nvxwin::usecases::JobResult RunJob(const std::string& path, nvxwin::usecases::JobEvents& events);

    ClientOptions options_;
    bool waiting_ = false;  // a call drives the connection while its hook runs
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> service_;
};

}  // namespace nvxservice
