// VaultBIOS and VaultNvx: the version in the machine, in the Vault and on the web.
#include <optional>

#include "ModelTesting.h"
#include "nvx/qmvault/FaultSwitch.h"
#include "nvxwin/vault/VaultBIOS.h"
#include "nvxwin/vault/VaultNvx.h"

namespace nvxwin {
namespace {

using namespace std::string_literals;
using testing::ModelWorld;
namespace fs = std::filesystem;
const std::string kNotAvailable = "Not available";

using VaultBIOSTest = ModelWorld;
using VaultNvxTest = ModelWorld;

// Each case sets the fake tool's answer to "-b" and the Vault's BIOS.INI, then checks both
// versions and whether an update is offered. The table shows that the system version is the text
// between two apostrophes on the "BIOS version:" line. The Vault version is a NewVersion key found
// in any section, matched without regard to case and with spaces trimmed. CanUpdate is true
// exactly when that key was found, even with an empty value. A lone apostrophe or a lost scratch
// file stops BIOS.INI from being read at all.
TEST_F(VaultBIOSTest, VersionsFromTheToolAndBiosIni) {
    struct Case {
        const char* what;
        std::string tool;  // snippet run for "-b"; empty: no tool at all
        std::optional<std::string> biosIni;
        std::string system, vault;
        bool canUpdate;
    };
    // Holds both CurrentVersion and NewVersion; the expected results show that only NewVersion
    // becomes the Vault version.
    const std::string pending = "[BIOS]\r\nCurrentVersion=QX.M1.12\r\nNewVersion=QX.M1.14\r\n";
    const Case cases[] = {
        {"both", Prints("BIOS version: 'QX.M1.12'\n", 0), pending, "QX.M1.12", "QX.M1.14", true},
        {"spaces inside the apostrophes", Prints("Vendor: x\r\nBIOS version: ' R01 14 ' (2002)\r\n", 3),
         pending, " R01 14 ", "QX.M1.14", true},
        {"single apostrophe skips BIOS.INI", Prints("BIOS version: 'QX.M1.12\n", 0), pending, kNotAvailable,
         kNotAvailable, false},
        {"no version line", Prints("nothing here\n", 0), pending, kNotAvailable, "QX.M1.14", true},
        {"tool prints nothing", Prints("", 255), pending, kNotAvailable, "QX.M1.14", true},
        {"tool crashes", "kill -SEGV $$", pending, kNotAvailable, "QX.M1.14", true},
        {"no tool", "", pending, kNotAvailable, "QX.M1.14", true},
        {"scratch file gone", LosesItsOutput(0), pending, kNotAvailable, kNotAvailable, false},
        {"key in lower case, spaces around", Prints("BIOS version: 'A'\n", 0),
         "[x]\r\n  newversion  =  A03  \r\n", "A", "A03", true},
        {"empty value", Prints("BIOS version: 'A'\n", 0), "NewVersion=\r\n", "A", "", true},
        {"no key", Prints("BIOS version: 'A'\n", 0), "[BIOS]\r\nCurrentVersion=A\r\n", "A", kNotAvailable,
         false},
        {"no BIOS.INI", Prints("BIOS version: 'A'\n", 0), std::nullopt, "A", kNotAvailable, false},
        {"binary junk", Prints("BIOS version: 'A'\n", 0), "\x01\xff=\r\r\n=\x80NewVersion\0=x\r\n"s, "A",
         kNotAvailable, false},
    };
    // Removing the previous case's tool and BIOS.INI first means the no-tool and no-file cases
    // really start with neither.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "bin/vidavari");
        if (!c.tool.empty())
            FakeTool("vidavari", {{"-b", c.tool}});
        fs::remove(vault.path() / "BIOS.INI");
        if (c.biosIni)
            vault.write("BIOS.INI", *c.biosIni);
        VaultBIOS bios;
        bios.LoadValues();
        EXPECT_EQ(bios.SystemVersion(), c.system);
        EXPECT_EQ(bios.VAULTVersion(), c.vault);
        EXPECT_EQ(bios.CanUpdate(), c.canUpdate);
        // Checked after every case, including the crashing tool and the lost output.
        EXPECT_TRUE(Leftovers().empty());
    }
}

// The three calls do not agree with one loaded value: a BIOS.INI written after construction turns
// CanUpdate true, and a forced open failure turns it false. Over the whole test, the tool is run
// with "-b" three times.
TEST_F(VaultBIOSTest, CanUpdateAsksTheVaultEveryTime) {
    FakeTool("vidavari", {{"-b", Prints("BIOS version: 'A'\n", 0)}});
    VaultBIOS bios;
    EXPECT_FALSE(bios.CanUpdate());
    vault.write("BIOS.INI", "NewVersion=B\r\n");
    EXPECT_TRUE(bios.CanUpdate());
    EXPECT_EQ(bios.VAULTVersion(), "B");
    {
        // The fault holds only inside this block.
        nvx::qmvault::ScopedFaults faults(nvx::qmvault::kOpenFails);
        EXPECT_FALSE(bios.CanUpdate());
    }
    EXPECT_EQ(Calls("vidavari"), (std::vector<std::string>{"-b", "-b", "-b"}));
}

// The web values set here survive LoadValues. The Vault and system versions read not available
// after it, since no tool or BIOS.INI is present.
TEST_F(VaultBIOSTest, WebValuesLiveInMemoryAndReadOnlyMembersIgnoreAssignments) {
    VaultBIOS bios;
    EXPECT_EQ(bios.WebVersion(), kNotAvailable);
    EXPECT_EQ(bios.WebVersionSize(), "Unknown");
    bios.WebVersion("QX.M1.20");
    bios.WebVersionSize("1,024.00 KB");
    bios.VAULTVersion("x");
    bios.SystemVersion("y");
    bios.LoadValues();
    EXPECT_EQ(bios.WebVersion(), "QX.M1.20");
    EXPECT_EQ(bios.WebVersionSize(), "1,024.00 KB");
    EXPECT_EQ(bios.VAULTVersion(), kNotAvailable);
    EXPECT_EQ(bios.SystemVersion(), kNotAvailable);
    // An empty web version reads back as the not-available text, not as an empty string.
    bios.WebVersion("");
    EXPECT_EQ(bios.WebVersion(), kNotAvailable);
}

// The version comes only from the Version key of the [Description] section, with spaces trimmed,
// and the first of duplicate keys wins. VaultNvx never offers an update in any of these cases.
TEST_F(VaultNvxTest, InstalledVersionFromQMDiagsIni) {
    vault.write("config.sys", "[MENU]\r\n");  // a Vault holds at least one of its own files
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::string version;
    };
    const Case cases[] = {
        {"spaces around", "[Description]\r\nName=diags\r\nVersion =   4.2.0  \r\n", "4.2.0"},
        {"other section", "[Package]\r\nVersion=4.2.0\r\n[Description]\r\nName=diags\r\n", kNotAvailable},
        {"duplicate key: first wins", "[Description]\r\nVersion=1\r\nVersion=2\r\n", "1"},
        {"no file", std::nullopt, kNotAvailable},
        {"binary junk", "\x00\xff[Description\x01\r\nVersion"s, kNotAvailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(vault.path() / "QMDiags.ini");
        if (c.file)
            vault.write("QMDiags.ini", *c.file);
        VaultNvx nvx;
        EXPECT_FALSE(nvx.CanUpdate());
        EXPECT_EQ(nvx.VAULTVersion(), c.version);
        EXPECT_TRUE(Leftovers().empty());
    }
}

// Unlike VaultBIOS, an assigned VAULTVersion reads back until LoadValues replaces it from
// QMDiags.ini. Update returns false, and CanUpdate stays false afterwards.
TEST_F(VaultNvxTest, WebValuesAndTheNoOpUpdate) {
    vault.write("config.sys", "[MENU]\r\n");  // a Vault holds at least one of its own files
    vault.write("QMDiags.ini", "[Description]\r\nVersion=4.2.0\r\n");
    VaultNvx nvx;
    EXPECT_EQ(nvx.WebVersion(), kNotAvailable);
    EXPECT_EQ(nvx.WebVersionSize(), "Unknown");
    nvx.WebVersion("4.3.0");
    nvx.WebVersionSize("12.50 MB");
    nvx.VAULTVersion("assigned");
    EXPECT_EQ(nvx.VAULTVersion(), "assigned");
    nvx.LoadValues();
    EXPECT_EQ(nvx.VAULTVersion(), "4.2.0");
    EXPECT_EQ(nvx.WebVersion(), "4.3.0");
    EXPECT_EQ(nvx.WebVersionSize(), "12.50 MB");
    EXPECT_FALSE(nvx.Update(true));
    EXPECT_FALSE(nvx.CanUpdate());
    {
        // With the Vault reported absent, LoadValues must drop the version it loaded before.
        nvx::qmvault::ScopedFaults faults(nvx::qmvault::kNotPresent);
        nvx.LoadValues();
    }
    EXPECT_EQ(nvx.VAULTVersion(), kNotAvailable);
}

}  // namespace
}  // namespace nvxwin
