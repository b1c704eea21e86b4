// Creation of the machine-information aggregate INVXVAULTInfo, timed: five models loaded, with
// the real identification tools started from the program folder. Run it through
// vaultinfo_bench.sh, which sets up a demo-like Vault, an SMBIOS dump, hives and a working folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "nvxwin/vault/INVXVAULTInfo.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        nvxwin::INVXVAULTInfo info;
        times.push_back(Milliseconds(start));
        if (round == 0) {
            const auto& system = *info.VaultSystem();
            std::printf("identification %s, serial %s, service ID %s, type %s; BIOS %s; package %s\n",
                        system.Identification().c_str(), system.SerialNumber().c_str(),
                        system.BornDate().c_str(), system.SystemType().c_str(),
                        info.VaultBIOS()->SystemVersion().c_str(), info.VaultNvx()->VAULTVersion().c_str());
        }
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "INVXVAULTInfo creation over %d rounds: best %.1f ms, median %.1f ms, worst %.1f ms (goal: under 150 "
        "ms)\n",
        rounds, times.front(), times[times.size() / 2], times.back());
    return times[times.size() / 2] < 150.0 ? 0 : 1;
}
