// vidavari on fixture machines: the lines NvxWin reads and the machine code.
#include <gtest/gtest.h>

#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/ProcessRunner.h"
#include "nvx/test/TempDir.h"

using namespace nvx::smbios::testing;
using nvx::test::RunProgram;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

// Writes the fixture's dump into a fresh temporary directory and points NVX_SMBIOS at it only
// while the program runs there. Both the directory and the variable are gone when the function
// returns, so every run sees only its own machine.
nvx::test::ProcessResult RunOn(const Fixture& machine, std::vector<std::string> arguments) {
    TempDir dir;
    ScopedEnv smbios("NVX_SMBIOS", dir.write("machine.bin", machine.Dump()).string());
    return RunProgram("vidavari", arguments, dir.path());
}

}  // namespace

TEST(Vidavari, SerialAndBiosLines) {
    const auto foreign = ForeignMachine().Set(1, kSystemSerial, "ACME000097123");
    auto result = RunOn(foreign, {"-s"});
    EXPECT_EQ(result.out, "System Serial Number: 'ACME000097123'\n");
    // Only the range is checked: the code comes from the names, so the tests compare codes between
    // runs instead of fixing a number.
    EXPECT_GE(result.exitCode, 1);
    EXPECT_LE(result.exitCode, 254);
    const int code = result.exitCode;

    result = RunOn(foreign, {"-b"});
    EXPECT_EQ(result.out, "BIOS version: '6.00 PG'\n");
    EXPECT_EQ(result.exitCode, code);  // the same machine, the same code

    // The reader takes ten characters after the first apostrophe: short serials are padded.
    result = RunOn(ForeignMachine().Set(1, kSystemSerial, "AB12"), {"-sb"});
    // "AB12" has four characters, so six spaces pad it to ten. With -sb, the serial line is
    // printed before the BIOS line.
    EXPECT_EQ(result.out, "System Serial Number: 'AB12      '\nBIOS version: '6.00 PG'\n");
}

TEST(Vidavari, MachineCodeIdentifiesTheModel) {
    const int acme = RunOn(ForeignMachine(), {"-s"}).exitCode;
    // A different serial must keep the code, because the code depends only on the manufacturer and
    // product names.
    EXPECT_EQ(RunOn(ForeignMachine().Set(1, kSystemSerial, "OTHER"), {"-s"}).exitCode, acme);
    EXPECT_NE(RunOn(DesktopOfTheMaker(), {"-s"}).exitCode, acme);

    // No serial: no line; no system structure: no code.
    auto result = RunOn(ForeignMachine().Set(1, kSystemSerial, ""), {"-s"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, acme);
    result = RunOn(ForeignMachine().Remove(1), {"-s"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 255);

    // The table path names a file that is never written, so there is no table: no line, and 255.
    TempDir dir;
    ScopedEnv smbios("NVX_SMBIOS", (dir / "missing.bin").string());
    result = RunProgram("vidavari", {"-s"}, dir.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 255);
    // An unknown option prints the usage text to stderr and also exits with 255.
    result = RunProgram("vidavari", {"-x"}, dir.path());
    EXPECT_NE(result.err.find("usage: vidavari"), std::string::npos);
    EXPECT_EQ(result.exitCode, 255);
}
