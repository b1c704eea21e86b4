// Scheduling an off-line run: the edits of "config.sys" and "vaultconf.ini" by Update of
// VaultSupportTicket and of VaultBIOS.
#include "ModelTesting.h"
#include "nvx/qmvault/FaultSwitch.h"
#include "nvxwin/vault/VaultBIOS.h"
#include "nvxwin/vault/VaultSupportTicket.h"

namespace nvxwin {
namespace {

using nvx::qmvault::ScopedFaults;
using testing::ModelWorld;
namespace fs = std::filesystem;

const std::string kConfig =
    "[MENU]\r\n"
    "menuitem=Diagnostics, Norvex off-line diagnostics\r\n"
    "menudefault=Diagnostics, 30\r\n"
    "\r\n"
    "[Diagnostics]\r\n"
    "include=NvxInteractive\r\n"
    "\r\n"
    "[Unattended]\r\n"
    "include=NvxInteractive\r\n"
    "\r\n"
    "[COMMON]\r\n"
    "files=40\r\n";
const std::string kVaultConf = "[VaultConf]\r\nAskUser=Y\r\nLanguage=Auto\r\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

struct OfflineRunTest : ModelWorld {
    void SetUp() override {
        vault.write("config.sys", kConfig);
        vault.write("vaultconf.ini", kVaultConf);
    }
};

TEST_F(OfflineRunTest, BiosFlashReplacesExactlyTheTwoLines) {
    const std::string scheduled =
        Replaced(Replaced(kConfig, "menudefault=Diagnostics, 30", "menudefault=Unattended, 0"),
                 "[Unattended]\r\ninclude=NvxInteractive", "[Unattended]\r\ninclude=FBUpdateUnattended");
    for (int run = 0; run < 2; ++run) {  // twice gives the same files as once
        EXPECT_TRUE(VaultBIOS().Update(false));
        EXPECT_EQ(vault.read("config.sys"), scheduled);
        EXPECT_EQ(vault.read("vaultconf.ini"), Replaced(kVaultConf, "AskUser=Y", "AskUser=N"));
    }
    EXPECT_TRUE(VaultBIOS().Update(true));
    EXPECT_EQ(vault.read("config.sys"),
              Replaced(scheduled, "FBUpdateUnattended", "FBUpdateClearCMOSUnattended"));
}

TEST_F(OfflineRunTest, TicketRefreshEditsVaultConfUnlessTheMachineIsANotebook) {
    const std::string scheduled =
        Replaced(Replaced(kConfig, "menudefault=Diagnostics, 30", "menudefault=Unattended, 0"),
                 "[Unattended]\r\ninclude=NvxInteractive", "[Unattended]\r\ninclude=NvxUnattended");
    VaultSupportTicket ticket;
    EXPECT_TRUE(ticket.Update("MERIDIAN"));
    EXPECT_EQ(vault.read("config.sys"), scheduled);
    EXPECT_EQ(vault.read("vaultconf.ini"), kVaultConf);
    // A notebook never even opens "vaultconf.ini": its absence does not matter.
    fs::remove(vault.path() / "vaultconf.ini");
    EXPECT_TRUE(ticket.Update("MERIDIAN"));

    for (const char* type : {"ONYX", "", "meridian"}) {
        SCOPED_TRACE(type);
        vault.write("vaultconf.ini", kVaultConf);
        EXPECT_TRUE(ticket.Update(type));
        EXPECT_EQ(vault.read("vaultconf.ini"), Replaced(kVaultConf, "AskUser=Y", "AskUser=N"));
    }
}

TEST_F(OfflineRunTest, ConfigSysCases) {
    struct Case {
        const char* what;
        std::string config;
        std::string scheduled;  // after Update of VaultBIOS without clearing
    };
    const Case cases[] = {
        {"no menudefault: inserted right after the head",
         "[MENU]\r\nmenuitem=A\r\n[Unattended]\r\ninclude=X\r\n",
         "[MENU]\r\nmenudefault=Unattended, "
         "0\r\n\r\nmenuitem=A\r\n[Unattended]\r\ninclude=FBUpdateUnattended\r\n"},
        {"no [Unattended]: not written", "[MENU]\r\nmenudefault=A, 5\r\n", "[MENU]\r\nmenudefault=A, 5\r\n"},
        {"no [MENU]: not written", "[menu]\r\nmenudefault=A, 5\r\n[Unattended]\r\ninclude=X\r\n",
         "[menu]\r\nmenudefault=A, 5\r\n[Unattended]\r\ninclude=X\r\n"},
        {"include only in a later block", "[MENU]\r\nmenudefault=A\r\n[Unattended]\r\n[B]\r\ninclude=X\r\n",
         "[MENU]\r\nmenudefault=Unattended, 0\r\n[Unattended]\r\n[B]\r\ninclude=FBUpdateUnattended\r\n"},
        {"last line without line end is left alone",
         "[Unattended]\r\ninclude=X\r\n[MENU]\r\nmenudefault=A, 5",
         "[Unattended]\r\ninclude=FBUpdateUnattended\r\n[MENU]\r\nmenudefault=A, 5"},
        {"lone carriage returns", "[MENU]\rmenudefault=A, 5\r[Unattended]\rinclude=X\rfiles=40\r",
         "[MENU]\rmenudefault=Unattended, 0\r[Unattended]\rinclude=FBUpdateUnattended\rfiles=40\r"},
        {"mixed line ends: only the key line goes",
         "[MENU]\rmenudefault=A, 5\rmenuitem=A\r\n[Unattended]\r\ninclude=X\r\n",
         "[MENU]\rmenudefault=Unattended, 0\rmenuitem=A\r\n[Unattended]\r\ninclude=FBUpdateUnattended\r\n"},
        {"key later in the file than its section",
         "[MENU]\r\n[Unattended]\r\n[Z]\r\nmenudefault=Z\r\ninclude=Y\r\n",
         "[MENU]\r\n[Unattended]\r\n[Z]\r\nmenudefault=Unattended, 0\r\ninclude=FBUpdateUnattended\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vault.write("config.sys", c.config);
        vault.write("vaultconf.ini", kVaultConf);
        EXPECT_TRUE(VaultBIOS().Update(false));
        EXPECT_EQ(vault.read("config.sys"), c.scheduled);
        // "vaultconf.ini" is edited whatever "config.sys" held.
        EXPECT_EQ(vault.read("vaultconf.ini"), Replaced(kVaultConf, "AskUser=Y", "AskUser=N"));
    }
}

TEST_F(OfflineRunTest, VaultConfCases) {
    struct Case {
        const char* what;
        std::string conf;
        std::string scheduled;
    };
    const Case cases[] = {
        {"no AskUser: inserted", "[VaultConf]\r\nLanguage=Auto\r\n",
         "[VaultConf]\r\nAskUser=N\r\n\r\nLanguage=Auto\r\n"},
        {"no section: not written", "[Other]\r\nAskUser=Y\r\n", "[Other]\r\nAskUser=Y\r\n"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vault.write("vaultconf.ini", c.conf);
        EXPECT_TRUE(VaultBIOS().Update(false));
        EXPECT_EQ(vault.read("vaultconf.ini"), c.scheduled);
    }
}

TEST_F(OfflineRunTest, FailuresGiveFalse) {
    // No Vault: false, nothing touched.
    {
        ScopedFaults faults(nvx::qmvault::kNotPresent);
        EXPECT_FALSE(VaultBIOS().Update(false));
        EXPECT_FALSE(VaultSupportTicket().Update(""));
    }
    EXPECT_EQ(vault.read("config.sys"), kConfig);
    EXPECT_EQ(vault.read("vaultconf.ini"), kVaultConf);

    // A file that cannot be read or written: false, and the file stays whole.
    for (const uint32_t fault : {nvx::qmvault::kReadFails, nvx::qmvault::kWriteFails}) {
        SCOPED_TRACE(fault);
        ScopedFaults faults(fault);
        EXPECT_FALSE(VaultBIOS().Update(false));
        EXPECT_EQ(vault.read("config.sys"), kConfig);
    }

    // No "vaultconf.ini": false, with "config.sys" already scheduled.
    fs::remove(vault.path() / "vaultconf.ini");
    EXPECT_FALSE(VaultBIOS().Update(false));
    EXPECT_NE(vault.read("config.sys"), kConfig);
    // No "config.sys": false.
    fs::remove(vault.path() / "config.sys");
    EXPECT_FALSE(VaultSupportTicket().Update("MERIDIAN"));
    EXPECT_FALSE(vault.exists("config.sys"));
}

}  // namespace
}  // namespace nvxwin
