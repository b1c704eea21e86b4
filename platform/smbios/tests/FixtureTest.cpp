// The fixture builder checked against dmidecode: what it writes is what dmidecode reads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "nvx/smbios/testing/Dmidecode.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/TempDir.h"

using namespace nvx::smbios::testing;
using nvx::test::ReadFile;
using nvx::test::TempDir;

namespace {

class FixtureVsDmidecode : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!DmidecodePath())
            GTEST_SKIP() << "dmidecode is not installed";
    }
};

// dmidecode's decoding from the first structure on (the header names the file).
std::string Structures(const std::string& output) {
    const auto at = output.find("Handle ");
    return at == std::string::npos ? output : output.substr(at);
}

}  // namespace

// The notebook dump is decoded by dmidecode and each string and field must read back as written,
// once with each entry point kind.
TEST_P(FixtureVsDmidecode, StringsAndFieldsReadBack) {
    TempDir dir;
    const auto dump = dir.write("notebook.bin", NotebookOfTheMaker().Dump({.entryPoint64 = GetParam()}));
    // `dmidecode -s` prints the value followed by a newline, so each expected text ends in one.
    const std::pair<const char*, const char*> strings[] = {
        {"bios-vendor", "Quorvan-Miradex\n"},
        {"bios-version", "QX.M1.12\n"},
        {"bios-release-date", "06/25/2002\n"},
        {"system-manufacturer", "Quorvan-Miradex\n"},
        {"system-product-name", "QM Meridian Notebook\n"},
        {"system-version", "Meridian 8500\n"},
        {"system-serial-number", "CN20451234\n"},
        {"processor-frequency", "733 MHz\n"},
    };
    for (const auto& [keyword, expected] : strings) {
        EXPECT_EQ(Dmidecode(dump, std::string("-s ") + keyword), expected) << keyword;
    }
    const std::string oem = Dmidecode(dump, "-t 11");
    EXPECT_NE(oem.find("String 1: $Model: D5A"), std::string::npos) << oem;
    EXPECT_NE(oem.find("String 4: Service ID: 12045"), std::string::npos) << oem;
    const std::string processor = Dmidecode(dump, "-t 4");
    EXPECT_NE(processor.find("Max Speed: 1000 MHz"), std::string::npos) << processor;
    const std::string all = Dmidecode(dump, "");
    // Only the 32-bit entry point states a structure count, so the count line is checked only for
    // it.
    if (!GetParam()) {
        // Five structures and the end-of-table structure.
        EXPECT_NE(all.find("6 structures occupying"), std::string::npos) << all;
    }
    // Structure 0x80 carries the PC ID at byte 6, so its length is 7: the 4-byte header and three
    // field bytes.
    EXPECT_NE(all.find("DMI type 128, 7 bytes"), std::string::npos) << all;
    EXPECT_NE(all.find("End Of Table"), std::string::npos) << all;
}

// Names the instances SM and SM3 after the entry point anchor the dump uses.
INSTANTIATE_TEST_SUITE_P(EntryPoints, FixtureVsDmidecode, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SM3" : "SM"; });

// Parses each real dump into a fixture, dumps it again, and requires dmidecode's decoding of types
// 0, 1, 4 and 11 to match the original's.
TEST(Fixture, ParseRebuildsRealDumpsForDmidecode) {
    const char* folder = std::getenv("NVX_SMBIOS_REAL_DUMPS");
    if (!folder || !*folder)
        GTEST_SKIP() << "real dumps not present";
    if (!DmidecodePath())
        GTEST_SKIP() << "dmidecode is not installed";
    TempDir dir;
    for (const char* name : {"dell_r640.bin", "quanta_t41.bin", "s2600wtt.bin"}) {
        SCOPED_TRACE(name);
        const auto original = std::filesystem::path(folder) / name;
        const std::string bytes = ReadFile(original);
        const Fixture parsed =
            Fixture::Parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        // Parse returns an empty fixture on a bad dump, so more than ten structures shows the real
        // dump was read.
        ASSERT_GT(parsed.Structures().size(), 10u);
        const auto rebuilt = dir.write(name, parsed.Dump());
        for (const char* type : {"0", "1", "4", "11"}) {
            const std::string option = std::string("-t ") + type;
            // The header line is cut off by Structures because it names the file, which differs
            // between the two runs.
            EXPECT_EQ(Structures(Dmidecode(rebuilt, option)), Structures(Dmidecode(original, option)))
                << "type " << type;
        }
    }
}

TEST(Fixture, SetReplacesOrAddsStrings) {
    Fixture f = ForeignMachine();
    f.Set(1, kSystemSerial, "NEW");
    // No string was numbered by offset 0x19, so a new string is appended and the field is set to
    // its number.
    f.Set(1, 0x19, "SKU-1");  // a field that named no string gets a new one
    const Structure* system = f.Find(1);
    ASSERT_TRUE(system);
    // fields starts after the 4-byte header and string numbers start at 1, hence the two
    // subtractions.
    EXPECT_EQ(system->strings[system->fields[kSystemSerial - 4] - 1], "NEW");
    EXPECT_EQ(system->strings[system->fields[0x19 - 4] - 1], "SKU-1");
    f.Set(1, kSystemSerial, "");
    EXPECT_EQ(f.Find(1)->fields[kSystemSerial - 4], 0);
    // No structure of type 0x99 exists, so Set throws instead of adding one.
    EXPECT_THROW(f.Set(0x99, 4, "x"), std::invalid_argument);
}
