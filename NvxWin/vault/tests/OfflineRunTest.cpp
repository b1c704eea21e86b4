// Scheduling an off-line run: the edits of "config.sys" and "vaultconf.ini" by Update of
// VaultSupportTicket and of VaultBIOS.
#include "ModelTesting.h"
#include "nvx/qmvault/FaultSwitch.h"
#include "nvx/qmvault/VaultMount.h"
#include "nvxwin/vault/VaultBIOS.h"
#include "nvxwin/vault/VaultSupportTicket.h"

namespace nvxwin {
namespace {

using nvx::qmvault::ScopedFaults;
using testing::ModelWorld;
namespace fs = std::filesystem;

// The [MENU] default and the include line of [Unattended] are the two lines an update rewrites;
// the rest must survive byte for byte.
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

// Replaces only the first occurrence of `from`; every caller here passes a `from` that the text
// contains.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Each test starts from the same two Vault files, so the expected texts can be built from the
// constants.
struct OfflineRunTest : ModelWorld {
    void SetUp() override {
        vault.write("config.sys", kConfig);
        vault.write("vaultconf.ini", kVaultConf);
    }
};

TEST_F(OfflineRunTest, BiosFlashReplacesExactlyTheTwoLines) {
    // Expected after a flash without clearing: menudefault points at "Unattended, 0" and the
    // Unattended include names FBUpdateUnattended.
    const std::string scheduled =
        Replaced(Replaced(kConfig, "menudefault=Diagnostics, 30", "menudefault=Unattended, 0"),
                 "[Unattended]\r\ninclude=NvxInteractive", "[Unattended]\r\ninclude=FBUpdateUnattended");
    for (int run = 0; run < 2; ++run) {  // twice gives the same files as once
        EXPECT_TRUE(VaultBIOS().Update(false));
        EXPECT_EQ(vault.read("config.sys"), scheduled);
        EXPECT_EQ(vault.read("vaultconf.ini"), Replaced(kVaultConf, "AskUser=Y", "AskUser=N"));
    }
    // With true, only the include changes, to FBUpdateClearCMOSUnattended; the menudefault edit
    // stays the same.
    EXPECT_TRUE(VaultBIOS().Update(true));
    EXPECT_EQ(vault.read("config.sys"),
              Replaced(scheduled, "FBUpdateUnattended", "FBUpdateClearCMOSUnattended"));
}

TEST_F(OfflineRunTest, TicketRefreshEditsVaultConfUnlessTheMachineIsANotebook) {
    // A ticket refresh schedules NvxUnattended instead of a flash.
    const std::string scheduled =
        Replaced(Replaced(kConfig, "menudefault=Diagnostics, 30", "menudefault=Unattended, 0"),
                 "[Unattended]\r\ninclude=NvxInteractive", "[Unattended]\r\ninclude=NvxUnattended");
    VaultSupportTicket ticket;
    // For "MERIDIAN" config.sys is scheduled while vaultconf.ini keeps AskUser=Y.
    EXPECT_TRUE(ticket.Update("MERIDIAN"));
    EXPECT_EQ(vault.read("config.sys"), scheduled);
    EXPECT_EQ(vault.read("vaultconf.ini"), kVaultConf);
    // A notebook never even opens "vaultconf.ini": its absence does not matter.
    fs::remove(vault.path() / "vaultconf.ini");
    EXPECT_TRUE(ticket.Update("MERIDIAN"));

    // Only the exact text "MERIDIAN" skips vaultconf.ini: lower case, empty and any other type all
    // turn AskUser to N.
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
    // Rules shown by the cases: a missing menudefault is inserted after the [MENU] head followed
    // by a blank line; if either section head is missing nothing is written; section names match
    // with case; the first key line after its head is taken even past other heads; a last line
    // without a line end is not edited; each edited line keeps its own line end.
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
    // A missing AskUser is inserted after the head with a blank line; with no [VaultConf] or an
    // empty file the text stays as it was, and Update still succeeds.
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

// Every failure gives false and leaves the Vault files as they were.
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

    // No "config.sys" in a Vault that is otherwise there: false, naming the file.
    vault.write("BIOS.INI", "");
    fs::remove(vault.path() / "config.sys");
    VaultSupportTicket ticket;
    EXPECT_FALSE(ticket.Update("MERIDIAN"));
    // The reason names the file, says what went wrong in plain words, and ends with the system
    // message in parentheses.
    EXPECT_EQ(ticket.LastError(),
              "Cannot read config.sys: the file or its folder is missing (No such file or directory)");
    // A failed refresh does not create the missing file.
    EXPECT_FALSE(vault.exists("config.sys"));
}

// Half a schedule would flash (or run the diagnostics) at the next boot without the settings
// that go with it: both files are read before either is written.
TEST_F(OfflineRunTest, NothingIsWrittenUnlessBothFilesCanBeRead) {
    const std::string missing =
        "Cannot read vaultconf.ini: the file or its folder is missing (No such file or directory)";
    // Without vaultconf.ini both models stop before writing config.sys, and both report the same
    // reason.
    fs::remove(vault.path() / "vaultconf.ini");
    VaultBIOS bios;
    EXPECT_FALSE(bios.Update(false));
    EXPECT_EQ(bios.LastError(), missing);
    VaultSupportTicket ticket;
    EXPECT_FALSE(ticket.Update(""));
    EXPECT_EQ(ticket.LastError(), missing);
    EXPECT_EQ(vault.read("config.sys"), kConfig);

    // A folder under the name gives a read failure that carries only the system message, not the
    // "missing" wording.
    fs::create_directory(vault.path() / "vaultconf.ini");  // there, but not a file that can be read
    EXPECT_FALSE(bios.Update(true));
    EXPECT_EQ(bios.LastError(), "Cannot read vaultconf.ini: Is a directory");
    EXPECT_EQ(vault.read("config.sys"), kConfig);
    // The failed updates leave no extra entry, such as a copy, in the Vault.
    EXPECT_EQ(vault.entries(), (std::vector<std::string>{"config.sys", "vaultconf.ini"}));
}

// The second write fails for real (a file-size limit lets the small "config.sys" through but not
// the larger "vaultconf.ini"): the first file is put back as it was.
TEST_F(OfflineRunTest, AFailedSecondWritePutsTheFirstFileBack) {
    // This file is over 3000 bytes, above the 2000-byte limit below, while kConfig is well under
    // it: config.sys is written and vaultconf.ini then fails.
    const std::string bigVaultConf = kVaultConf + "; " + std::string(3000, 'x') + "\r\n";
    vault.write("vaultconf.ini", bigVaultConf);
    // The lambda packs the outcome and LastError into one string, which comes back out of
    // WithFileSizeLimit; the result is empty when the run did not take place.
    const auto report = nvx::qmvault::WithFileSizeLimit(2000, [&] {
        VaultBIOS bios;
        const bool scheduled = bios.Update(false);
        return std::string(scheduled ? "scheduled" : "refused") + "|" + bios.LastError();
    });
    ASSERT_TRUE(report);
    // The system's "File too large" is reported as a full utility partition.
    EXPECT_EQ(*report, "refused|Cannot write vaultconf.ini: the utility partition is full (File too large)");
    EXPECT_EQ(vault.read("config.sys"), kConfig);
    EXPECT_EQ(vault.read("vaultconf.ini"), bigVaultConf);
    // After the first file is put back, no copy is left beside the two files.
    EXPECT_EQ(vault.entries(), (std::vector<std::string>{"config.sys", "vaultconf.ini"}));
}

// A real full or read-only Vault: nothing scheduled, and the reason says which file and why.
TEST_F(OfflineRunTest, AFullOrReadOnlyVaultSchedulesNothingAndSaysWhy) {
    // Runs both updates on new objects and reports, joined by "|": whether either scheduled
    // anything, whether the files changed, and each model's LastError.
    const auto attempt = [&] {
        VaultBIOS bios;
        VaultSupportTicket ticket;
        const bool flash = bios.Update(false);
        const bool refresh = ticket.Update("");
        const bool unchanged =
            vault.read("config.sys") == kConfig && vault.read("vaultconf.ini") == kVaultConf;
        return std::string(flash || refresh ? "scheduled" : "refused") +
               (unchanged ? "|unchanged|" : "|changed|") + bios.LastError() + "|" + ticket.LastError();
    };
    // InVaultThatIs gives no result when it cannot set up the state, and the test is then skipped.
    const auto full = nvx::qmvault::InVaultThatIs(nvx::qmvault::VaultState::Full, vault.path(), attempt);
    const auto readOnly =
        nvx::qmvault::InVaultThatIs(nvx::qmvault::VaultState::ReadOnly, vault.path(), attempt);
    if (!full || !readOnly)
        GTEST_SKIP() << "no mount namespaces here";
    const std::string fullReason =
        "Cannot write config.sys: the utility partition is full (No space left on device)";
    // In a full Vault both models fail on their first write, config.sys, with the same reason, and
    // the files stay unchanged.
    EXPECT_EQ(*full, "refused|unchanged|" + fullReason + "|" + fullReason);
    // A read-only Vault does not count as present; either way the user learns that it is read-only.
    EXPECT_TRUE(readOnly->starts_with("refused|unchanged|")) << *readOnly;
    EXPECT_NE(readOnly->find("read-only (Read-only file system)|"), std::string::npos) << *readOnly;
}

}  // namespace
}  // namespace nvxwin
