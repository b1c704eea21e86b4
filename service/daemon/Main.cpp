// nvxd: the privileged part of Norvex on the system bus. Started by D-Bus on the first call; ends
// after a minute without calls (--idle-seconds), cancelling nothing that runs and unmounting what
// it mounted. SIGTERM cancels what may be cancelled and ends once the work in hand is done.
#include <pthread.h>
#include <signal.h>

#include <sdbus-c++/sdbus-c++.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Service.h"
#include "WorkQueue.h"
#include "nvxservice/BusNames.h"
#include "nvxwin/core/WorkFolder.h"

namespace {

constexpr long kDefaultIdleSeconds = 60;

int Usage() {
    std::fputs("usage: nvxd [--idle-seconds N]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long idleSeconds = kDefaultIdleSeconds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--idle-seconds" && i + 1 < argc) {
            char* end = nullptr;
            idleSeconds = std::strtol(argv[++i], &end, 10);
            if (*end || idleSeconds < 0 || idleSeconds > 86400)
                return Usage();
        } else {
            return Usage();
        }
    }
    // The signals are taken by one thread of their own; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        nvxwin::PrivateWorkFolder work;  // the tools' scratch files go there
        const auto bus = sdbus::createSystemBusConnection();
        nvxd::WorkQueue queue;
        nvxd::Service service(*bus, queue);
        bus->requestName(nvxservice::kBusName);
        // The bus's loop on a thread of its own; a bus that goes away ends the service.
        std::thread loop([&bus, &queue] {
            try {
                bus->enterEventLoop();
            } catch (const sdbus::Error& error) {
                std::fprintf(stderr, "nvxd: %s\n", error.what());
                queue.Stop();
            }
        });
        std::thread([&service, &queue, stopSignals] {
            int signal = 0;
            if (sigwait(&stopSignals, &signal) == 0) {
                service.CancelAllJobs();
                queue.Stop();
            }
        }).detach();
        queue.Run(std::chrono::seconds(idleSeconds));
        // The loop stops before the name goes: a call of this thread while the loop reads the same
        // connection could lose its answer. New callers then start a new instance; what was
        // queued before is done and answered.
        bus->leaveEventLoop();
        loop.join();
        try {
            bus->releaseName(nvxservice::kBusName);
        } catch (const sdbus::Error&) {
            // The bus is gone: so is the name.
        }
        queue.Stop();
        queue.Run(std::chrono::seconds(0));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nvxd: %s\n", error.what());
        return 1;
    }
}
