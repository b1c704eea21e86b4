// How much processor time RunAndWait spends waiting: it runs a child that sleeps (3 s by
// default) and reports the waiting process's own CPU time against the wall-clock time.
// Usage: runandwait_bench [SECONDS]. Exits 1 when the wait used more than 2 % of one core.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "nvxwin/core/modNVXW.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string seconds = argc > 1 ? argv[1] : "3";
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int code = nvxwin::RunAndWait("sleep", seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const double percent = 100.0 * cpu / wall;
    std::printf("RunAndWait(sleep %s): exit code %d, waited %.3f s, CPU %.4f s = %.2f %% of one core\n",
                seconds.c_str(), code, wall, cpu, percent);
    return percent <= 2.0 ? 0 : 1;
}
