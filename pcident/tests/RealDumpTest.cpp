// Real machines' dumps, their system strings changed to the maker's notebook: the dump options
// print what dmidecode prints for the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "nvx/smbios/testing/Dmidecode.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/ProcessRunner.h"
#include "nvx/test/TempDir.h"

using namespace nvx::smbios::testing;
using nvx::test::ReadFile;
using nvx::test::RunProgram;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

// Lists the .bin and .dmi files in the NVX_SMBIOS_REAL_DUMPS folder, sorted for a stable order. An
// unset or empty variable, or a path that is not a folder, gives no dumps, and both tests then
// skip.
std::vector<std::filesystem::path> RealDumps() {
    std::vector<std::filesystem::path> dumps;
    const char* folder = std::getenv("NVX_SMBIOS_REAL_DUMPS");
    if (!folder || !*folder || !std::filesystem::is_directory(folder))
        return dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (ext == ".bin" || ext == ".dmi")
            dumps.push_back(entry.path());
    }
    std::sort(dumps.begin(), dumps.end());
    return dumps;
}

}  // namespace

TEST(RealDumps, AsTheMakersNotebookDumpsMatchDmidecode) {
    const auto dumps = RealDumps();
    if (dumps.empty())
        GTEST_SKIP() << "real dumps not present";
    if (!DmidecodePath())
        GTEST_SKIP() << "dmidecode is not installed";
    TempDir dir;
    for (const auto& original : dumps) {
        SCOPED_TRACE(original.filename().string());
        const std::string bytes = ReadFile(original);
        // The raw dump is parsed into a Fixture. Structures 0 and 1 must both exist, since the
        // system strings are rewritten and the BIOS version is dumped.
        Fixture machine = Fixture::Parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(machine.Find(0) && machine.Find(1));
        machine.Set(1, kSystemManufacturer, "Quorvan-Miradex")
            .Set(1, kSystemProduct, "QM Meridian Notebook")
            .Set(1, kSystemVersion, "Meridian 8500");
        // A dump that starts with "_SM3_" has a 64-bit entry point, so the rewritten dump keeps
        // that form.
        const bool sm3 = bytes.rfind("_SM3_", 0) == 0;
        const auto dump = dir.write(original.filename().string(), machine.Dump({.entryPoint64 = sm3}));
        ScopedEnv smbios("NVX_SMBIOS", dump.string());

        const std::pair<const char*, const char*> items[] = {
            {"-Ds", "system-serial-number"},
            {"-Dp", "system-product-name"},
            {"-Dm", "system-version"},
            {"-Dv", "bios-version"},
        };
        for (const auto& [option, keyword] : items) {
            const auto result = RunProgram("pcident", {option}, dir.path());
            // Each dump option must print exactly what dmidecode prints with -s and the matching
            // keyword for the rewritten file.
            EXPECT_EQ(result.out, Dmidecode(dump, std::string("-s ") + keyword)) << option;
            // The exit code is the same 0xFE for every option, as a dump option leaves the exit
            // code at the PC ID.
            EXPECT_EQ(result.exitCode, 0xFE) << option;  // a notebook without structure 0x80
        }
    }
}

TEST(RealDumps, UnchangedTheyAreForeignMachines) {
    const auto dumps = RealDumps();
    if (dumps.empty())
        GTEST_SKIP() << "real dumps not present";
    TempDir dir;
    for (const auto& original : dumps) {
        SCOPED_TRACE(original.filename().string());
        ScopedEnv smbios("NVX_SMBIOS", original.string());
        // Left unchanged, the dumps fail the maker test, so verbose mode reports a system not of
        // the maker and the exit code is 0.
        const auto result = RunProgram("pcident", {"-v"}, dir.path());
        EXPECT_EQ(result.out, "SMBIOS 2.1+ interface found\nThis is not a QM system\nNot a QM machine\n");
        EXPECT_EQ(result.exitCode, 0);
    }
}
