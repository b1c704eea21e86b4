// VaultSystem and VaultBIOS with the real pcident and vidavari of the build, reading SMBIOS
// fixture dumps (NVX_SMBIOS).
#include <cstdlib>

#include "ModelTesting.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvxwin/core/modNVXW.h"
#include "nvxwin/vault/VaultBIOS.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {
namespace {

using namespace nvx::smbios::testing;
using testing::ModelWorld;
namespace fs = std::filesystem;

// The build's bin folder, as the test runner gives it, before a test points NVX_BIN_DIR elsewhere.
const std::string kBuildBin = std::getenv("NVX_BIN_DIR") ? std::getenv("NVX_BIN_DIR") : "";

struct RealToolsTest : ModelWorld {
    nvx::test::ScopedEnv realTools{"NVX_BIN_DIR", kBuildBin};
    nvx::test::ScopedEnv smbios{"NVX_SMBIOS", (dir / "smbios.bin").string()};

    void Machine(const Fixture& fixture) const { nvx::test::WriteFile(dir / "smbios.bin", fixture.Dump()); }
    // What the real desktop tool answers for this machine, in hexadecimal without a leading zero.
    std::string DesktopCode() const {
        const std::int32_t code = RunAndWait(kBuildBin + "/vidavari", "-s");
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
        return code >= 1 && code <= 254 ? hex : "Not available";
    }
};

TEST_F(RealToolsTest, NotebookIdentifiedByPcident) {
    // Platform-ID characters H and A (from the BIOS version), not a Cascadia notebook.
    Machine(NotebookOfTheMaker().Set(0, kBiosVersion, "HA.M1.12"));
    vault.write("Network.ini", "[VaultConf]\r\nUSE_NET=NO\r\n");
    VaultSystem system;
    system.LoadValues();
    EXPECT_EQ(system.Identification(), "024841");
    EXPECT_EQ(system.BornDate(), "12045");
    EXPECT_EQ(system.SerialNumber(), "CN20451234");
    EXPECT_EQ(system.SystemType(), "MERIDIAN");

    vault.write("BIOS.INI", "[BIOS]\r\nNewVersion=HA.M1.14\r\n");
    VaultBIOS bios;
    EXPECT_TRUE(bios.CanUpdate());
    EXPECT_EQ(bios.SystemVersion(), "HA.M1.12");
    EXPECT_EQ(bios.VAULTVersion(), "HA.M1.14");
    EXPECT_TRUE(Leftovers().empty());
}

// A firmware without the service ID or the serial number: pcident then prints only the platform
// character's line, which must not be taken for the value.
TEST_F(RealToolsTest, NotebookWithoutServiceIdOrSerialNumber) {
    struct Case {
        const char* what;
        Fixture machine;
        std::string bornDate, serialNumber;
    };
    const Fixture notebook = NotebookOfTheMaker().Set(0, kBiosVersion, "HA.M1.12");
    const Case cases[] = {
        {"no service ID", Fixture(notebook).Remove(11).OemStrings({"$Model: D5A", "$OS: W2K", "$Local: ABA"}),
         "Not available", "CN20451234"},
        {"no serial number", Fixture(notebook).Set(1, kSystemSerial, ""), "12045", "Not available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine(c.machine);
        VaultSystem system;
        system.LoadValues();
        EXPECT_EQ(system.Identification(), "024841");  // both platform characters still count
        EXPECT_EQ(system.BornDate(), c.bornDate);
        EXPECT_EQ(system.SerialNumber(), c.serialNumber);
        EXPECT_EQ(system.SystemType(), "MERIDIAN");
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(RealToolsTest, OtherMachinesGoThroughTheDesktopTool) {
    struct Case {
        const char* what;
        Fixture machine;
        const char* useNet;
        std::string serial, systemType;
    };
    const Case cases[] = {
        {"the maker's desktop", DesktopOfTheMaker(), "NO", "QD11060042", "ONYX"},
        {"another maker's machine, a serial of eleven", ForeignMachine(), "YES", "ACME000097", ""},
        {"a short serial is padded by the tool", ForeignMachine().Set(1, kSystemSerial, "AB12"), "N",
         "AB12      ", "ONYX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine(c.machine);
        vault.write("Network.ini", std::string("[VaultConf]\r\nUSE_NET=") + c.useNet + "\r\n");
        VaultSystem system;
        system.LoadValues();
        EXPECT_EQ(system.Identification(), DesktopCode());
        EXPECT_NE(system.Identification(), "Not available");
        EXPECT_EQ(system.SerialNumber(), c.serial);
        EXPECT_EQ(system.BornDate(), "Not available");
        EXPECT_EQ(system.SystemType(), c.systemType);
    }
}

TEST_F(RealToolsTest, NoSmbiosTablesNothingLearnt) {
    VaultSystem system;  // NVX_SMBIOS names a file that is not there
    system.LoadValues();
    EXPECT_EQ(system.Identification(), "Not available");
    EXPECT_EQ(system.SerialNumber(), "Not available");
    EXPECT_EQ(system.SystemType(), "");
    VaultBIOS bios;
    bios.LoadValues();
    EXPECT_EQ(bios.SystemVersion(), "Not available");
}

}  // namespace
}  // namespace nvxwin
