// INVXVAULTInfo: creating the aggregate loads all five models.
#include "nvxwin/vault/INVXVAULTInfo.h"

#include "ModelTesting.h"
#include "nvxwin/core/modRegistry.h"

namespace nvxwin {
namespace {

using testing::ModelWorld;
namespace fs = std::filesystem;
using INVXVAULTInfoTest = ModelWorld;

// Provides every source the five models read (two fake tools, four Vault files and a registry
// setting), then checks at least one value per model.
TEST_F(INVXVAULTInfoTest, CreationLoadsEveryModel) {
    // pcident answers "-P0" with exit code 255 and no output; with this setup SystemType is
    // expected to be "ONYX".
    FakeTool("pcident", {{"-P0", "exit 255"}});
    // Both vidavari calls end with exit code 0x2C, and Identification is expected to read "2C".
    FakeTool("vidavari", {{"-s", Prints("System Serial Number: 'QD11060042'\n", 0x2C)},
                          {"-b", Prints("BIOS version: 'QD.K2.07'\n", 0x2C)}});
    vault.write("NETWORK.INI", "[GENERAL]\r\nSMTP_SERVER=mail.example.org\r\n[VaultConf]\r\nUSE_NET=NO\r\n");
    vault.write("qmsuppt.txt",
                "[More System Information]\r\n  Operating System:\r\nW2K\r\n  Components not detected:\r\n"
                "[Problem Description]\r\n[Other Comments]\r\n----- o -----\r\n");
    vault.write("BIOS.INI", "[BIOS]\r\nNewVersion=QD.K2.09\r\n");
    vault.write("QMDiags.ini", "[Description]\r\nVersion=4.2.0\r\n");
    // WriteSetting gives 0 on success; this "Type" value is what ConnectionType is expected to
    // return.
    EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", "0"), 0);

    INVXVAULTInfo info;
    EXPECT_EQ(info.VaultSystem()->SystemType(), "ONYX");
    EXPECT_EQ(info.VaultSystem()->Identification(), "2C");
    EXPECT_EQ(info.VaultNetwork()->SMTPServer(), "mail.example.org");
    EXPECT_EQ(info.VaultNetwork()->ConnectionType(), "0");
    EXPECT_TRUE(info.VaultSupportTicket()->IsPresent());
    EXPECT_EQ(info.VaultSupportTicket()->OperatingSystem(), "W2K");
    EXPECT_EQ(info.VaultBIOS()->SystemVersion(), "QD.K2.07");
    EXPECT_EQ(info.VaultBIOS()->VAULTVersion(), "QD.K2.09");
    EXPECT_EQ(info.VaultNvx()->VAULTVersion(), "4.2.0");
    // Creating the aggregate calls vidavari exactly twice, "-s" before "-b".
    EXPECT_EQ(Calls("vidavari"), (std::vector<std::string>{"-s", "-b"}));
    // No scratch files or copies are left in the working or temporary folder.
    EXPECT_TRUE(Leftovers().empty());
}

// With no tools, files or settings, each accessor still returns a model, and absent values read
// "Not available".
TEST_F(INVXVAULTInfoTest, AnEmptyWorldStillGivesFiveModels) {
    INVXVAULTInfo info;
    ASSERT_TRUE(info.VaultSystem() && info.VaultNetwork() && info.VaultSupportTicket() && info.VaultBIOS() &&
                info.VaultNvx());
    EXPECT_EQ(info.VaultSystem()->Identification(), "Not available");
    EXPECT_FALSE(info.VaultSupportTicket()->IsPresent());
    EXPECT_EQ(info.VaultNvx()->VAULTVersion(), "Not available");
}

// The setters for the first four models leave the held pointer as it was; only VaultNvx takes the
// new object.
TEST_F(INVXVAULTInfoTest, OnlyVaultNvxCanBeReplaced) {
    INVXVAULTInfo info;
    const auto system = info.VaultSystem();
    const auto network = info.VaultNetwork();
    const auto ticket = info.VaultSupportTicket();
    const auto bios = info.VaultBIOS();
    info.VaultSystem(std::make_shared<VaultSystem>());
    info.VaultNetwork(std::make_shared<VaultNetwork>());
    info.VaultSupportTicket(std::make_shared<VaultSupportTicket>());
    info.VaultBIOS(std::make_shared<VaultBIOS>());
    EXPECT_EQ(info.VaultSystem(), system);
    EXPECT_EQ(info.VaultNetwork(), network);
    EXPECT_EQ(info.VaultSupportTicket(), ticket);
    EXPECT_EQ(info.VaultBIOS(), bios);
    const auto nvx = std::make_shared<VaultNvx>();
    info.VaultNvx(nvx);
    EXPECT_EQ(info.VaultNvx(), nvx);
}

}  // namespace
}  // namespace nvxwin
