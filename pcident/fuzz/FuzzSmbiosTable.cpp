// The table walk, the string fetches and every model query over arbitrary bytes laid out as a
// dump file (entry point at offset 0, the table at the file offset the entry point names), plus
// whole runs of the tool with the option sets that read the table.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "nvx/smbios/EntryPoint.h"
#include "pcident/ModelQueries.h"
#include "pcident/Pcident.h"

using namespace pcident;
using nvx::smbios::Bytes;

namespace {

std::FILE* Sink() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

void Queries(SmbiosTable& table) {
    RunSettings settings;
    settings.verbose = true;
    Output output(settings, Sink(), Sink());
    ModelQueries queries(table, settings, output);
    for (int type : {0, 1, 4, 11, 0x80, 127}) {
        if (!table.FindStructure(static_cast<std::uint8_t>(type)))
            continue;
        for (std::uint8_t n = 0; n < 6; ++n) (void)table.StringAt(n);
        (void)table.WordAt(0x16);
        (void)table.NextStructure(static_cast<std::uint8_t>(type));
    }
    const auto model = queries.StructureString(1, 6);
    (void)queries.ComputePcId(model.value_or(FixedString()));
    (void)queries.EncodePlatformId(1);
    for (std::uint8_t s = 0; s < 3; ++s) (void)queries.PlatformQuery(s);
    (void)queries.DivisionId();
    (void)queries.CpuSpeed();
    for (auto mode : {BornOnMode::ServiceId, BornOnMode::DateLines, BornOnMode::DateLine})
        (void)queries.BornOnOrServiceId(mode);
    for (std::uint8_t n = 0; n < 5; ++n) (void)queries.OemString(n);
    (void)queries.BuildSku();
    for (std::uint8_t n = 0; n < 5; ++n) (void)queries.OemString(n);  // now with tag stripping
}

void Runs(SmbiosTable& table) {
    const char* const argumentSets[][4] = {
        {"pcident", nullptr},
        {"pcident", "-P0", nullptr},
        {"pcident", "-DS", "-P1", nullptr},
        {"pcident", "-Ds", "-P2", nullptr},
        {"pcident", "-DmpvbS", nullptr},
        {"pcident", "-pcSo3", "-I", nullptr},
    };
    for (const auto& set : argumentSets) {
        int argc = 0;
        while (set[argc]) ++argc;
        RunEnvironment environment{Sink(), Sink(), kOsFamilyNt, nullptr};
        RunPcident(argc, const_cast<char**>(set), table, environment);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes bytes(data, data + size);
    auto memory = nvx::smbios::WithEntryPoint32(
        std::make_unique<nvx::smbios::MemoryImage>(bytes, 0, bytes, "fuzz input"));
    SmbiosTable table(*memory);
    Queries(table);
    Runs(table);
    return 0;
}
