/*
 * Implements the Backend by sending each operation as a method call to the service on the system
 * bus. Every call goes through Call, which puts an options map first, adds the arguments, sends
 * through Send and unpacks the reply into the caller's tied variables; bus errors become Refusals
 * through FromBusError. Send either blocks or, when a whileWaiting hook is set, drives the
 * connection itself with Drive so the hook runs between polls, with waiting_ guarding against
 * re-entry. Operations that start a job get back an object path, and RunJob follows that job's
 * signals and properties on the same connection until it ends.
 */
#include "nvxservice/BusBackend.h"

#include <poll.h>

#include <sdbus-c++/sdbus-c++.h>
#include <algorithm>
#include <optional>

#include "nvxservice/BusNames.h"
#include "nvxwin/texts/Texts.h"

namespace nvxservice {
namespace {

using nvxwin::usecases::Fields;
using nvxwin::usecases::JobEvents;
using nvxwin::usecases::JobResult;
using nvxwin::usecases::Refusal;
using nvxwin::usecases::RefusalKind;
using Strings = std::map<std::string, std::string>;

// A person may take a while to type a password for polkit; the service answers the rest quickly.
constexpr auto kCallTimeout = std::chrono::minutes(6);

// Only errors whose name starts with the service's error prefix carry a RefusalKind after it; any
// other bus error, such as no bus or no service, becomes Failed with the bus's own message.
Refusal FromBusError(const sdbus::Error& error) {
    const std::string& name = error.getName();
    const std::string prefix = kErrorPrefix;
    // rfind from position 0 can only match at the start, so this is a prefix test.
    if (name.rfind(prefix, 0) != 0)
        return Refusal(RefusalKind::Failed, "The service nvxd cannot be reached: " + error.getMessage());
    const RefusalKind kind = nvxwin::usecases::FromRefusalName(name.substr(prefix.size()));
    // The rights message is surely in our language when it is our own; polkit's reason, on the
    // lines after the service's rights message, goes with it.
    if (kind == RefusalKind::NotAuthorized) {
        const std::string& text = error.getMessage();
        // Everything from the first newline on, the newline included, is appended to the local
        // rights message; with no newline, the local message stands alone.
        const auto reason = text.find('\n');
        return Refusal(kind, nvxwin::LoadText(nvxwin::txt::kMsgMustBeAdministrator) +
                                 (reason == std::string::npos ? std::string() : text.substr(reason)));
    }
    return Refusal(kind, error.getMessage());
}

std::string KindName(nvxwin::usecases::UpdateKind kind) {
    // Every kind other than BIOS is sent as "package".
    return kind == nvxwin::usecases::UpdateKind::BIOS ? "bios" : "package";
}

}  // namespace

BusBackend::BusBackend(ClientOptions options) : options_(std::move(options)) {
    // Any bus error while connecting or building the proxy is rethrown as a Refusal instead of an
    // sdbus::Error.
    try {
        connection_ = sdbus::createSystemBusConnection();
        service_ = sdbus::createProxy(*connection_, kBusName, kObjectPath);
        service_->finishRegistration();
    } catch (const sdbus::Error& error) {
        throw FromBusError(error);
    }
}

BusBackend::~BusBackend() = default;

// Opens its own short-lived connection, since it is static and needs no BusBackend. The name
// counts as reachable when the bus can activate it or when something already owns it; any bus
// error means unreachable.
bool BusBackend::ServiceReachable() {
    try {
        auto connection = sdbus::createSystemBusConnection();
        auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        std::vector<std::string> names;
        bus->callMethod("ListActivatableNames").onInterface("org.freedesktop.DBus").storeResultsTo(names);
        if (std::find(names.begin(), names.end(), kBusName) != names.end())
            return true;
        // Checked second, for a service that owns the name without being listed as activatable.
        bool owned = false;
        bus->callMethod("NameHasOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments(std::string(kBusName))
            .storeResultsTo(owned);
        return owned;
    } catch (const sdbus::Error&) {
        return false;
    }
}

template <typename... Results, typename... Args>
void BusBackend::Call(const char* method, std::tuple<Results&...> results, const Args&... args) {
    // The options map is always the first argument; language is left out when empty rather than
    // sent as an empty string.
    std::map<std::string, sdbus::Variant> options{{"interactive", sdbus::Variant(options_.interactive)}};
    if (!options_.language.empty())
        options["language"] = sdbus::Variant(options_.language);
    try {
        auto call = service_->createMethodCall(kInterface, method);
        call << options;
        ((call << args), ...);
        auto reply = Send(call);
        // Reads the reply's values into the tied references in tuple order; an empty tuple, as in
        // Restart, reads nothing.
        std::apply([&](auto&... out) { (reply >> ... >> out); }, results);
    } catch (const sdbus::Error& error) {
        throw FromBusError(error);
    }
}

sdbus::MethodReply BusBackend::Send(sdbus::MethodCall& call) {
    // Converted because sdbus takes the timeout in microseconds.
    const auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout);
    // A call from inside the hook (a timer of the window) waits plainly: the connection is
    // driven by the call it interrupted.
    if (!options_.whileWaiting || waiting_)
        return service_->callMethod(call, timeout);
    // Done's destructor resets waiting_ on every exit, throws included, so a call made from the
    // hook meanwhile takes the blocking branch above.
    waiting_ = true;
    const struct Done {
        bool& waiting;
        ~Done() { waiting = false; }
    } done{waiting_};
    // The answer comes to a callback while this thread drives the connection itself, so that the
    // caller's hook runs between the waits.
    std::optional<sdbus::MethodReply> reply;
    std::optional<sdbus::Error> failure;
    // The callback stores either the reply or the error; it can only run while Drive processes the
    // connection on this thread.
    auto pending = service_->callMethod(
        call,
        [&](sdbus::MethodReply& answer, const sdbus::Error* error) {
            if (error)
                failure = *error;
            else
                reply = answer;
        },
        timeout);
    // Whatever ends this wait, no answer may reach the callback's variables after it.
    const struct Forget {
        sdbus::PendingAsyncCall& call;
        ~Forget() { call.cancel(); }
    } forget{pending};
    // Waits in steps of at most 40 ms, running the hook after each, until one of the two is set.
    Drive([&] { return reply || failure; }, std::chrono::milliseconds(40), options_.whileWaiting);
    // Rethrown as sdbus::Error, so Call turns it into a Refusal like a blocking call's error.
    if (failure)
        throw *failure;
    return *reply;
}

nlohmann::json BusBackend::Status() {
    Strings flat;
    Call("GetStatus", std::tie(flat));
    nlohmann::json status = nlohmann::json::object();
    // The service sends a flat map from JSON pointers to strings; each pointer builds its nested
    // path, so "/bios/version" with "1.2" becomes {"bios":{"version":"1.2"}}. Every value stays a
    // string.
    for (const auto& [pointer, value] : flat) status[nlohmann::json::json_pointer(pointer)] = value;
    return status;
}

nvxwin::usecases::Versioned<std::string> BusBackend::Ticket() {
    nvxwin::usecases::Versioned<std::string> ticket;
    // The reply holds the text, then its version string.
    Call("GetTicket", std::tie(ticket.value, ticket.version));
    return ticket;
}

std::string BusBackend::SaveComments(const Fields& fields, const std::string& version) {
    std::string saved;
    Call("SaveComments", std::tie(saved), fields, version);
    return saved;
}

nvxwin::usecases::Versioned<Fields> BusBackend::Options() {
    nvxwin::usecases::Versioned<Fields> options;
    Call("GetOptions", std::tie(options.value, options.version));
    return options;
}

nvxwin::usecases::Versioned<Fields> BusBackend::SaveOptions(const Fields& changes,
                                                            const std::string& version) {
    nvxwin::usecases::Versioned<Fields> saved;
    // The changes go out with the version they rest on; the reply fills value and version as in
    // Options.
    Call("SaveOptions", std::tie(saved.value, saved.version), changes, version);
    return saved;
}

// A job-starting call returns only the job's object path; RunJob then waits for the job, so this
// method blocks until it ends.
JobResult BusBackend::SendTicket(JobEvents& events) {
    sdbus::ObjectPath path;
    Call("SendTicket", std::tie(path));
    return RunJob(path, events);
}

JobResult BusBackend::CheckVersion(nvxwin::usecases::UpdateKind kind, JobEvents& events) {
    sdbus::ObjectPath path;
    Call("CheckVersion", std::tie(path), KindName(kind));
    return RunJob(path, events);
}

JobResult BusBackend::DownloadBIOS(JobEvents& events) {
    sdbus::ObjectPath path;
    Call("DownloadBIOS", std::tie(path));
    return RunJob(path, events);
}

JobResult BusBackend::UpdatePackage(JobEvents& events) {
    sdbus::ObjectPath path;
    Call("UpdatePackage", std::tie(path));
    return RunJob(path, events);
}

Fields BusBackend::Versions(nvxwin::usecases::UpdateKind kind) {
    Fields versions;
    Call("GetVersions", std::tie(versions), KindName(kind));
    return versions;
}

nvxwin::usecases::FlashPlan BusBackend::BIOSFlashPlan() {
    nvxwin::usecases::FlashPlan plan;
    // The reply's two values fill canUpdate and confirmation in that order.
    Call("GetFlashPlan", std::tie(plan.canUpdate, plan.confirmation));
    return plan;
}

bool BusBackend::BIOSPasswordNeeded() {
    bool needed = false;
    Call("BIOSPasswordNeeded", std::tie(needed));
    return needed;
}

JobResult BusBackend::ScheduleOfflineRun(nvxwin::usecases::OfflineRun run, bool clearBIOSSettings,
                                         const std::string& biosPassword, JobEvents& events) {
    sdbus::ObjectPath path;
    // Every run other than BIOSFlash is sent as "ticket".
    Call("ScheduleOfflineRun", std::tie(path),
         std::string(run == nvxwin::usecases::OfflineRun::BIOSFlash ? "bios" : "ticket"), clearBIOSSettings,
         biosPassword);
    return RunJob(path, events);
}

void BusBackend::Restart() {
    // An empty tie: the reply is not read.
    Call("Restart", std::tie());
}

void BusBackend::Drive(const std::function<bool()>& finished, std::chrono::milliseconds wait,
                       const std::function<void()>& between) {
    // Each round first handles every queued message, stopping as soon as finished is true, then
    // waits on the connection's descriptor for at most `wait` and runs `between`. Timeout and
    // readiness alike lead to the next round.
    while (!finished()) {
        while (!finished() && connection_->processPendingRequest()) {
        }
        // Returning here keeps a finished wait from sleeping up to `wait` more and from running
        // `between` again.
        if (finished())
            return;
        const auto poll = connection_->getEventLoopPollData();
        pollfd fd{poll.fd, poll.events, 0};
        ::poll(&fd, 1, static_cast<int>(wait.count()));
        between();
    }
}

JobResult BusBackend::RunJob(const std::string& path, JobEvents& events) {
    // Drive stops as soon as this holds a result, from the Finished signal, the owner leaving, or
    // a property read.
    std::optional<JobResult> end;
    try {
        // The job belongs to the service that runs it: its unique name, so that a read after the
        // service has left never starts another one.
        auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        std::string owner;
        // When nobody owns the name this throws, and the outer catch turns it into a failed
        // result.
        bus->callMethod("GetNameOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments(std::string(kBusName))
            .storeResultsTo(owner);
        auto job = sdbus::createProxy(*connection_, owner, path);
        std::string shownStep;
        job->uponSignal("Progress")
            .onInterface(kJobInterface)
            .call([&](std::int32_t permille, const std::string& step) {
                // A step is reported when its text changes, or again at permille 0 so a step that
                // restarts is shown anew; progress is passed on every time.
                if (permille == 0 || step != shownStep) {
                    shownStep = step;
                    events.step(step);
                }
                events.progress(permille);
            });
        job->uponSignal("TransferSize").onInterface(kJobInterface).call([&](double bytes) {
            events.transferSize(bytes);
        });
        job->uponSignal("Note").onInterface(kJobInterface).call([&](const std::string& text) {
            events.note(text);
        });
        job->uponSignal("Finished")
            .onInterface(kJobInterface)
            .call([&](std::int32_t code, const std::string& text) {
                // Fields stay empty here; they are read from the job's properties after the wait.
                end = JobResult{code, text, {}};
            });
        job->finishRegistration();
        // A service that ends (or crashes) without finishing the job must not leave us waiting.
        bus->uponSignal("NameOwnerChanged")
            .onInterface("org.freedesktop.DBus")
            .call([&](const std::string& name, const std::string&, const std::string& newOwner) {
                // Only the service's own unique name losing its owner counts, and only while no
                // end is known.
                if (name == owner && newOwner.empty() && !end)
                    end = JobResult{
                        nvxwin::usecases::kJobFailed, "The service nvxd ended before the job did.", {}};
            });
        bus->finishRegistration();
        // The job may have ended before the signals were asked for: its properties keep the end.
        // They are asked again every few seconds, so that a lost signal never leaves us waiting.
        const auto readEnd = [&] {
            // Done is read first; Code and Text are read only when it is true.
            if (!end && job->getProperty("Done").onInterface(kJobInterface).get<bool>())
                end = JobResult{job->getProperty("Code").onInterface(kJobInterface).get<std::int32_t>(),
                                job->getProperty("Text").onInterface(kJobInterface).get<std::string>(),
                                {}};
        };
        // One read before waiting covers a job that ended before the handlers were registered.
        readEnd();
        bool cancelSent = false;
        int round = 0;
        // A tenth of a second between looks: how soon a cancel is seen.
        Drive([&] { return end.has_value(); }, std::chrono::milliseconds(100),
              [&] {
                  // Every 30th round: with 100 ms waits, at most about every three seconds, sooner
                  // when messages arrive.
                  if (++round % 30 == 0)
                      readEnd();
                  // cancelSent keeps a second Cancel from going out while the job winds down to
                  // its end.
                  if (!end && !cancelSent && events.cancelled()) {
                      cancelSent = true;
                      job->callMethod("Cancel").onInterface(kJobInterface);
                  }
              });
        try {
            // Read only once the end is known, so the fields match the final outcome.
            end->fields = job->getProperty("Fields").onInterface(kJobInterface).get<Fields>();
        } catch (const sdbus::Error&) {
            // The service left right after the end (it was stopped): the outcome stands without them.
        }
        return *end;
    } catch (const sdbus::Error& error) {
        // Any bus error during setup or the wait becomes a failed result instead of an exception,
        // with the text FromBusError would give a Refusal.
        return {nvxwin::usecases::kJobFailed, FromBusError(error).what(), {}};
    }
}

}  // namespace nvxservice
