// Load and save of a 1 MiB Vault file through INVXWVaultFile, timed. The Vault is the folder of
// NVX_VAULT (the platform setting); run it through vault_file_bench.sh, which makes a scratch one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nvxwin/vault/INVXWvault.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Summary {
    double best, median, worst;  // milliseconds
};

// Sorts a copy. For an even count the median is the upper of the two middle values. It needs at
// least one time, which rounds >= 1 ensures.
Summary Summarize(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times.back()};
}

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // A count below 1, or one that is not a number, still runs one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const size_t size = 1 << 20;
    std::string content(size, '\0');
    // The bytes repeat every 251 positions, so the content never lines up with a power-of-two
    // size.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i % 251);

    std::vector<double> saves, loads;
    for (int round = 0; round < rounds; ++round) {
        // A fresh INVXWvault each round, so no state carries over from the previous round.
        nvxwin::INVXWvault vault;
        auto start = Clock::now();
        {
            const auto file = vault.FileOpen("flashbio\\BENCH.ROM", nvxwin::INVXWVaultFile::kModeWrite);
            if (!file) {
                std::fprintf(stderr, "cannot open the Vault file for writing: is NVX_VAULT a folder?\n");
                return 1;
            }
            file->Buffer(content);
            file->FileSave();
            if (!file->FileClose()) {
                std::fprintf(stderr, "save failed: %s\n", file->ErrorDescription().c_str());
                return 1;
            }
        }
        saves.push_back(Milliseconds(start));

        start = Clock::now();
        // Opens the same file under other letter case; the comparison below passes only if the
        // Vault finds it that way.
        const auto file = vault.FileOpen("FLASHBIO\\bench.rom", nvxwin::INVXWVaultFile::kModeRead);
        file->FileLoad();
        file->FileClose();
        loads.push_back(Milliseconds(start));
        // The content is checked after the time is taken, so the comparison is not part of the
        // load time.
        if (file->Buffer() != content || file->Size() != static_cast<int32_t>(size)) {
            std::fprintf(stderr, "load gave %d bytes, not the saved ones\n", file->Size());
            return 1;
        }
    }

    const Summary save = Summarize(saves), load = Summarize(loads);
    std::printf("1 MiB Vault file, %d rounds (goal: under 20 ms each)\n", rounds);
    std::printf("  load  best %7.2f ms  median %7.2f ms  worst %7.2f ms\n", load.best, load.median,
                load.worst);
    std::printf("  save  best %7.2f ms  median %7.2f ms  worst %7.2f ms  (fsync included)\n", save.best,
                save.median, save.worst);
    // Exits 2 when either median reaches 20 ms.
    return load.median < 20 && save.median < 20 ? 0 : 2;
}
