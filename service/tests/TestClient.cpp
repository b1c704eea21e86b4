// A small client of nvxd for the tests, run as root or as another user: one operation of the
// BusBackend per run, its outcome as JSON lines on standard output (a job's steps first, each
// line flushed, so that a test can act on a step), exit 0, or 4 with {"refusal": KIND} when the
// service refused.
//
//   nvxd-test-client [--interactive] [--report-waits] status | ticket | options
//   nvxd-test-client save-comments VERSION KEY=VALUE... | save-options VERSION KEY=VALUE...
//   nvxd-test-client [--cancel-at-progress] send | check-bios | download-bios | update-package
//   nvxd-test-client schedule ticket|bios|bios-clear PASSWORD | restart | password-needed | flash-plan
//   nvxd-test-client own-name | cancel JOB-PATH | check-kind KIND      (raw calls)
//   nvxd-test-client save-then-read VERSION SYMPTOM   (both sent at once; prints "sent", then the
//                                                      order of the answers and the text read)
#include <poll.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "nvxservice/BusBackend.h"
#include "nvxservice/BusNames.h"

namespace {

using nvxwin::usecases::Fields;

void Print(const nlohmann::json& line) {
    std::cout << line.dump() << std::endl;
}

Fields Pairs(const std::vector<std::string>& words, size_t from) {
    Fields fields;
    for (size_t i = from; i < words.size(); ++i) {
        const auto equals = words[i].find('=');
        fields[words[i].substr(0, equals)] = equals == std::string::npos ? "" : words[i].substr(equals + 1);
    }
    return fields;
}

// A save and a read sent one after the other without waiting, as a script might: the answers'
// order, and whether the read saw the save.
int SaveThenRead(sdbus::IConnection& connection, const std::string& version, const std::string& symptom) {
    auto service = sdbus::createProxy(connection, nvxservice::kBusName, nvxservice::kObjectPath);
    service->finishRegistration();
    const std::map<std::string, sdbus::Variant> noOptions;
    std::vector<std::string> order;
    std::string text;
    service->callMethodAsync("SaveComments")
        .onInterface(nvxservice::kInterface)
        .withArguments(noOptions, Fields{{"symptom", symptom}}, version)
        .uponReplyInvoke([&](const sdbus::Error* error, std::string) {
            order.push_back(error ? "save refused: " + error->getMessage() : "saved");
        });
    service->callMethodAsync("GetTicket")
        .onInterface(nvxservice::kInterface)
        .withArguments(noOptions)
        .uponReplyInvoke([&](const sdbus::Error* error, std::string read, std::string) {
            order.push_back(error ? "read refused" : "read");
            text = std::move(read);
        });
    Print({{"sent", true}});
    while (order.size() < 2) {
        while (order.size() < 2 && connection.processPendingRequest()) {
        }
        const auto poll = connection.getEventLoopPollData();
        pollfd fd{poll.fd, poll.events, 0};
        ::poll(&fd, 1, 100);
    }
    Print({{"order", order}, {"text", text}});
    return 0;
}

// Calls that the BusBackend would never make, as another program might.
int RawCall(const std::vector<std::string>& words) {
    try {
        auto connection = sdbus::createSystemBusConnection();
        if (words[0] == "own-name") {
            connection->requestName(nvxservice::kBusName);
            Print({{"owned", true}});
            return 0;
        }
        if (words.size() < 2)
            return 2;
        if (words[0] == "save-then-read" && words.size() == 3)
            return SaveThenRead(*connection, words[1], words[2]);
        if (words[0] == "cancel") {
            auto job = sdbus::createProxy(*connection, nvxservice::kBusName, words[1]);
            job->callMethod("Cancel").onInterface(nvxservice::kJobInterface);
        } else {
            auto service = sdbus::createProxy(*connection, nvxservice::kBusName, nvxservice::kObjectPath);
            sdbus::ObjectPath path;
            service->callMethod("CheckVersion")
                .onInterface(nvxservice::kInterface)
                .withArguments(std::map<std::string, sdbus::Variant>{}, words[1])
                .storeResultsTo(path);
        }
        Print({{"done", true}});
        return 0;
    } catch (const sdbus::Error& error) {
        const std::string prefix = nvxservice::kErrorPrefix;
        const std::string name = error.getName();
        Print({{"refusal", name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name},
               {"text", error.getMessage()}});
        return 4;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    nvxservice::ClientOptions options;
    bool cancelAtProgress = false;
    while (!words.empty() && words[0].rfind("--", 0) == 0) {
        options.interactive = options.interactive || words[0] == "--interactive";
        cancelAtProgress = cancelAtProgress || words[0] == "--cancel-at-progress";
        if (words[0] == "--report-waits")  // says once that a call is waiting, as a window repaints
            options.whileWaiting = [reported = false]() mutable {
                if (!std::exchange(reported, true))
                    Print({{"waiting", true}});
            };
        words.erase(words.begin());
    }
    if (words.empty())
        return 2;
    const std::string& what = words[0];
    try {
        if (what == "own-name" || what == "cancel" || what == "check-kind" || what == "save-then-read")
            return RawCall(words);
        nvxservice::BusBackend backend(options);
        nvxwin::usecases::JobEvents events;
        events.step = [](const std::string& step) { Print({{"step", step}}); };
        bool progressed = false;
        events.progress = [&](int permille) {
            progressed = true;
            Print({{"progress", permille}});
        };
        events.cancelled = [&] { return cancelAtProgress && progressed; };
        const auto job = [](const nvxwin::usecases::JobResult& result) {
            Print({{"code", result.code}, {"text", result.text}, {"fields", result.fields}});
            return 0;
        };
        if (what == "status")
            Print(backend.Status());
        else if (what == "ticket") {
            const auto ticket = backend.Ticket();
            Print({{"text", ticket.value}, {"version", ticket.version}});
        } else if (what == "options") {
            const auto read = backend.Options();
            Print({{"values", read.value}, {"version", read.version}});
        } else if (what == "save-comments" && words.size() > 1)
            Print({{"version", backend.SaveComments(Pairs(words, 2), words[1])}});
        else if (what == "save-options" && words.size() > 1) {
            const auto saved = backend.SaveOptions(Pairs(words, 2), words[1]);
            Print({{"values", saved.value}, {"version", saved.version}});
        } else if (what == "send")
            return job(backend.SendTicket(events));
        else if (what == "check-bios")
            return job(backend.CheckVersion(nvxwin::usecases::UpdateKind::BIOS, events));
        else if (what == "download-bios")
            return job(backend.DownloadBIOS(events));
        else if (what == "update-package")
            return job(backend.UpdatePackage(events));
        else if (what == "schedule" && words.size() == 3)
            return job(backend.ScheduleOfflineRun(words[1] == "ticket"
                                                      ? nvxwin::usecases::OfflineRun::SupportTicket
                                                      : nvxwin::usecases::OfflineRun::BIOSFlash,
                                                  words[1] == "bios-clear", words[2], events));
        else if (what == "restart") {
            backend.Restart();
            Print({{"done", true}});
        } else if (what == "password-needed")
            Print({{"needed", backend.BIOSPasswordNeeded()}});
        else if (what == "flash-plan") {
            const auto plan = backend.BIOSFlashPlan();
            Print({{"can_update", plan.canUpdate}, {"confirmation", plan.confirmation}});
        } else
            return 2;
        return 0;
    } catch (const nvxwin::usecases::Refusal& refusal) {
        Print({{"refusal", nvxwin::usecases::RefusalName(refusal.kind)}, {"text", refusal.what()}});
        return 4;
    }
}
