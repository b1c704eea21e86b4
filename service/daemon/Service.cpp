/*
 * Serves the methods on the service's object. Each handler runs on the bus's thread and checks its
 * arguments there, throwing a bad one straight back with nothing asked or queued. It then hands
 * its work to Serve for a direct reply or to StartJob for a job object. Both go through
 * WhenAllowed: the work queue is held while Authority asks polkit, and the task is then posted to
 * the worker, which sets the caller's language, enforces the verdict and calls the backend. jobs_
 * is shared under jobsMutex_ between the worker, which adds jobs, and the bus and signal threads,
 * which cancel them.
 */
#include "Service.h"

#include <sdbus-c++/sdbus-c++.h>

#include <tuple>

#include "CallArguments.h"
#include "nvx/system/Locale.h"
#include "nvxservice/BusNames.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/vault/CommentRules.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxd {
namespace {

using nvxservice::kInterface;
using nvxwin::usecases::Fields;
using nvxwin::usecases::JobResult;
using nvxwin::usecases::OfflineRun;
using nvxwin::usecases::Refusal;
using nvxwin::usecases::RefusalKind;
using nvxwin::usecases::UpdateKind;
using Options = std::map<std::string, sdbus::Variant>;

// Longer than any comment field or option may be; the use cases check each one's own limit.
constexpr size_t kMaxValue = 4096;

// The error's name is the prefix plus the refusal's own name, and its text goes through BusText.
sdbus::Error BusError(RefusalKind kind, const std::string& text) {
    return sdbus::Error(std::string(nvxservice::kErrorPrefix) + nvxwin::usecases::RefusalName(kind),
                        BusText(text));
}

void SetLanguage(const Caller& caller) {
    // With no language English is used; every task sets the language afresh, so one without it
    // never keeps the previous caller's.
    std::int16_t language = nvxwin::kEnglish;
    if (!caller.language.empty())
        language = nvxwin::LanguageIndexForLocale(nvx::sys::LocaleNameToLCID(caller.language));
    nvxwin::SetLanguageIndex(language);
}

Fields BusFields(const Fields& fields) {
    Fields out;
    for (const auto& [key, value] : fields) out[key] = BusText(value);
    return out;
}

// The status object as JSON pointers and their values.
Fields FlatStatus(const nlohmann::json& status) {
    Fields flat;
    // flatten turns nesting into JSON-pointer keys: {"bios":{"version":"1.2","ok":true}} gives
    // "/bios/version" = "1.2" and "/bios/ok" = "true"; strings lose their quotes, every other
    // value becomes its JSON text.
    const nlohmann::json pointers = status.flatten();
    for (const auto& [pointer, value] : pointers.items())
        flat[pointer] = BusText(value.is_string() ? value.get<std::string>() : value.dump());
    return flat;
}

void RequireAllowed(const Verdict& verdict) {
    // The refusal's text is the rights message followed by the verdict's lines, if any.
    if (!verdict.allowed)
        throw Refusal(RefusalKind::NotAuthorized,
                      nvxwin::LoadText(nvxwin::txt::kMsgMustBeAdministrator) + verdict.why);
}

UpdateKind KindOf(const std::string& kind) {
    // Any other kind throws on the bus's thread, before polkit is asked.
    if (kind != "bios" && kind != "package")
        throw InvalidArgument("kind: \"bios\" or \"package\"");
    return kind == "bios" ? UpdateKind::BIOS : UpdateKind::Package;
}

}  // namespace

template <typename Result, typename Work>
void Service::Serve(Result&& result, const Caller& caller, const char* action, Work work) {
    // The reply goes into a shared_ptr so the task stays copyable for std::function and the one
    // reply can be answered later on the worker.
    auto reply = std::make_shared<std::decay_t<Result>>(std::move(result));
    WhenAllowed(caller, action,
                [this, reply, caller, work = std::move(work)](const Verdict& verdict) mutable {
                    try {
                        // Runs on the worker once polkit has answered; the language is set first
                        // so refusals too are in the caller's language.
                        SetLanguage(caller);
                        RequireAllowed(verdict);
                        // The work's tuple is unpacked into the reply's results; an empty tuple,
                        // as from Restart, answers with no values.
                        std::apply([&](auto&&... values) { reply->returnResults(values...); }, work());
                    } catch (const Refusal& refusal) {
                        reply->returnError(BusError(refusal.kind, refusal.what()));
                    } catch (const sdbus::Error& error) {
                        reply->returnError(error);
                    } catch (const std::exception& error) {
                        reply->returnError(BusError(RefusalKind::Failed, error.what()));
                    }
                });
}

template <typename Result, typename Work>
void Service::StartJob(Result&& result, const Caller& caller, const char* action, Work work) {
    auto reply = std::make_shared<std::decay_t<Result>>(std::move(result));
    WhenAllowed(caller, action,
                [this, reply, caller, work = std::move(work)](const Verdict& verdict) mutable {
                    Job* job = nullptr;
                    try {
                        SetLanguage(caller);
                        RequireAllowed(verdict);
                        // The lock covers both nextJob_ and the list, which the bus's thread and
                        // the signal thread walk to cancel; each job takes a new number, so no two
                        // share a path.
                        std::lock_guard lock(jobsMutex_);
                        jobs_.push_back(std::make_unique<Job>(
                            bus_, nvxservice::kJobPathPrefix + std::to_string(nextJob_++), caller.sender));
                        // The pointer stays valid as jobs_ grows, since the list holds
                        // unique_ptrs.
                        job = jobs_.back().get();
                    } catch (const Refusal& refusal) {
                        reply->returnError(BusError(refusal.kind, refusal.what()));
                        return;
                    } catch (const std::exception& error) {
                        reply->returnError(BusError(RefusalKind::Failed, error.what()));
                        return;
                    }
                    // The caller gets the path before the work starts; from here on the outcome is
                    // told only through the job's signals and properties.
                    reply->returnResults(sdbus::ObjectPath(job->Path()));
                    auto events = job->Events();
                    JobResult outcome;
                    try {
                        outcome = work(events);
                    } catch (const std::exception& error) {
                        // The arguments were checked before the job started; whatever still refuses ends it.
                        outcome = JobResult{nvxwin::usecases::kJobFailed, error.what(), {}};
                    }
                    // Text and fields go through BusText before Finish puts them in the Finished
                    // signal and the properties.
                    outcome.text = BusText(outcome.text);
                    outcome.fields = BusFields(outcome.fields);
                    job->Finish(outcome);
                });
}

void Service::WhenAllowed(const Caller& caller, const char* action,
                          std::function<void(const Verdict&)> task) {
    // The queue may not go idle while polkit is asked; the task joins it once polkit has
    // answered, refusals too (they are answered in the caller's language, which the worker sets).
    queue_.Hold();
    authority_.Check(
        caller.sender, action, caller.interactive, [this, task = std::move(task)](Verdict verdict) mutable {
            // Posting before Release leaves no gap in which the queue is empty and unheld, so it
            // cannot go idle between polkit's answer and the task.
            queue_.Post([task = std::move(task), verdict = std::move(verdict)] { task(verdict); });
            queue_.Release();
        });
}

Service::Service(sdbus::IConnection& bus, WorkQueue& queue)
    : bus_(bus), queue_(queue), authority_(bus), object_(sdbus::createObject(bus, nvxservice::kObjectPath)) {
    using Strings = std::map<std::string, std::string>;
    auto& object = *object_;
    object.registerMethod("GetStatus")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<Strings>&& result, Options options) {
            // CallerOf throws InvalidArgument for a bad option; the handler lets it out as the
            // call's error before anything is asked.
            Serve(std::move(result), CallerOf(*object_, options), nvxservice::kActionRead,
                  [this] { return std::make_tuple(FlatStatus(backend_.Status())); });
        });
    object.registerMethod("GetTicket")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<std::string, std::string>&& result, Options options) {
            Serve(std::move(result), CallerOf(*object_, options), nvxservice::kActionRead, [this] {
                auto ticket = backend_.Ticket();
                // The text goes through BusText; the version is passed on as it is.
                return std::make_tuple(BusText(ticket.value), ticket.version);
            });
        });
    object.registerMethod("SaveComments")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<std::string>&& result, Options options, Strings fields,
                              std::string version) {
            const Caller caller = CallerOf(*object_, options);
            // Only these six keys, each at most kMaxValue bytes, and at least one of them.
            CheckFields(fields, {"os", "components", "applications", "symptom", "occurs", "other"}, kMaxValue,
                        "comment field");
            CheckVersion(version);
            // Fields and version are copied into the task, since the handler has returned by the
            // time the worker runs it.
            Serve(std::move(result), caller, nvxservice::kActionModify, [this, fields, version] {
                return std::make_tuple(backend_.SaveComments(fields, version));
            });
        });
    object.registerMethod("GetOptions")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<Strings, std::string>&& result, Options options) {
            Serve(std::move(result), CallerOf(*object_, options), nvxservice::kActionRead, [this] {
                auto options = backend_.Options();
                return std::make_tuple(BusFields(options.value), options.version);
            });
        });
    object.registerMethod("SaveOptions")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<Strings, std::string>&& result, Options options, Strings changes,
                              std::string version) {
            const Caller caller = CallerOf(*object_, options);
            CheckFields(
                changes,
                {"connection", "proxy", "port", "dialup-entry", "smtp-server", "sender", "recipient", "url"},
                kMaxValue, "option");
            CheckVersion(version);
            Serve(std::move(result), caller, nvxservice::kActionModify, [this, changes, version] {
                auto saved = backend_.SaveOptions(changes, version);
                return std::make_tuple(BusFields(saved.value), saved.version);
            });
        });
    object.registerMethod("SendTicket")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<sdbus::ObjectPath>&& result, Options options) {
            StartJob(std::move(result), CallerOf(*object_, options), nvxservice::kActionSend,
                     [this](nvxwin::usecases::JobEvents& events) { return backend_.SendTicket(events); });
        });
    object.registerMethod("CheckVersion")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<sdbus::ObjectPath>&& result, Options options, std::string kind) {
            const Caller caller = CallerOf(*object_, options);
            // A wrong kind is refused here, before any job or polkit question.
            const UpdateKind update = KindOf(kind);
            StartJob(std::move(result), caller, nvxservice::kActionUpdate,
                     [this, update](nvxwin::usecases::JobEvents& events) {
                         return backend_.CheckVersion(update, events);
                     });
        });
    object.registerMethod("DownloadBIOS")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<sdbus::ObjectPath>&& result, Options options) {
            StartJob(std::move(result), CallerOf(*object_, options), nvxservice::kActionUpdate,
                     [this](nvxwin::usecases::JobEvents& events) { return backend_.DownloadBIOS(events); });
        });
    object.registerMethod("UpdatePackage")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<sdbus::ObjectPath>&& result, Options options) {
            StartJob(std::move(result), CallerOf(*object_, options), nvxservice::kActionUpdate,
                     [this](nvxwin::usecases::JobEvents& events) { return backend_.UpdatePackage(events); });
        });
    object.registerMethod("GetVersions")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<Strings>&& result, Options options, std::string kind) {
            const Caller caller = CallerOf(*object_, options);
            const UpdateKind update = KindOf(kind);
            Serve(std::move(result), caller, nvxservice::kActionRead,
                  [this, update] { return std::make_tuple(BusFields(backend_.Versions(update))); });
        });
    object.registerMethod("GetFlashPlan")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<bool, std::string>&& result, Options options) {
            Serve(std::move(result), CallerOf(*object_, options), nvxservice::kActionRead, [this] {
                const auto plan = backend_.BIOSFlashPlan();
                return std::make_tuple(plan.canUpdate, BusText(plan.confirmation));
            });
        });
    object.registerMethod("BIOSPasswordNeeded")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<bool>&& result, Options options) {
            Serve(std::move(result), CallerOf(*object_, options), nvxservice::kActionRead,
                  [this] { return std::make_tuple(backend_.BIOSPasswordNeeded()); });
        });
    object.registerMethod("ScheduleOfflineRun")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<sdbus::ObjectPath>&& result, Options options, std::string run,
                              bool clearBIOSSettings, std::string biosPassword) {
            const Caller caller = CallerOf(*object_, options);
            // Every argument is checked before a job starts: a known run, clearing BIOS settings
            // only with the BIOS run, and a password the firmware can take.
            if (run != "ticket" && run != "bios")
                throw InvalidArgument("run: \"ticket\" or \"bios\"");
            if (clearBIOSSettings && run != "bios")
                throw InvalidArgument("clear_bios_settings: only with the \"bios\" run");
            CheckBIOSPassword(biosPassword);
            const OfflineRun offline = run == "bios" ? OfflineRun::BIOSFlash : OfflineRun::SupportTicket;
            StartJob(std::move(result), caller, nvxservice::kActionUpdate,
                     [this, offline, clearBIOSSettings,
                      password = std::move(biosPassword)](nvxwin::usecases::JobEvents& events) mutable {
                         const JobResult outcome =
                             backend_.ScheduleOfflineRun(offline, clearBIOSSettings, password, events);
                         password.assign(password.size(), '\0');
                         return outcome;
                     });
        });
    object.registerMethod("Restart")
        .onInterface(kInterface)
        .implementedAs([this](sdbus::Result<>&& result, Options options) {
            Serve(std::move(result), CallerOf(*object_, options), nvxservice::kActionUpdate, [this] {
                backend_.Restart();
                return std::make_tuple();
            });
        });
    object.finishRegistration();

    // A caller that leaves the bus withdraws its questions to polkit and cancels its jobs (where
    // they still can be cancelled).
    busDaemon_ = sdbus::createProxy(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // The signal gives the name, its old owner and its new owner; an empty new owner means the
    // name has left the bus.
    busDaemon_->uponSignal("NameOwnerChanged")
        .onInterface("org.freedesktop.DBus")
        .call([this](const std::string& name, const std::string&, const std::string& newOwner) {
            if (newOwner.empty()) {
                // The name's open questions to polkit are decided as refused, and its jobs get the
                // cancel flag.
                authority_.Forget(name);
                CallerLeft(name);
            }
        });
    busDaemon_->finishRegistration();
}

Service::~Service() = default;

void Service::CallerLeft(const std::string& name) {
    // Locked because the worker may be adding a job at the same time; Cancel only sets each job's
    // flag.
    std::lock_guard lock(jobsMutex_);
    for (auto& job : jobs_)
        if (job->Owner() == name)
            job->Cancel();
}

void Service::CancelAllJobs() {
    // Called from main's signal thread on SIGTERM, SIGINT or SIGHUP; every job gets the flag,
    // whoever owns it.
    std::lock_guard lock(jobsMutex_);
    for (auto& job : jobs_) job->Cancel();
}

}  // namespace nvxd
