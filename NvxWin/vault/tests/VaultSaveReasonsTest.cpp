// Saves into a real full or read-only Vault: the save reports failure, says which file and why,
// and the files stay as they were.
#include "ModelTesting.h"
#include "nvx/qmvault/VaultMount.h"
#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultSupportTicket.h"

namespace nvxwin {
namespace {

using nvx::qmvault::VaultState;
using testing::ModelWorld;

const std::string kNetworkIni = "[GENERAL]\r\nSMTP_SERVER=old.example.org\r\n";
const std::string kTicket =
    "[More System Information]\r\n\r\n  Operating System:\r\nOS\r\n\r\n  Components not detected:\r\n\r\n\r\n"
    "  Applications used:\r\n\r\n\r\n[Problem Description]\r\n\r\n  Symptom:\r\nS\r\n\r\n  When it "
    "occurs:\r\n"
    "\r\n\r\n[Other Comments]\r\n\r\n\r\n\r\n";

struct VaultSaveReasonsTest : ModelWorld {
    VaultNetwork network;
    VaultSupportTicket ticket;

    void SetUp() override {
        vault.write("NETWORK.INI", kNetworkIni);
        vault.write("qmsuppt.txt", kTicket);
        network.LoadValues(true);
        ticket.LoadValues();
        ASSERT_TRUE(ticket.IsPresent());
        network.SMTPServer("typed.example.org");
        ticket.Symptom("typed by the user");
    }

    // Both saves in a Vault in `state`, and whether the files stayed as they were.
    std::optional<std::string> SaveIn(VaultState state) {
        return nvx::qmvault::InVaultThatIs(state, vault.path(), [&] {
            const bool networkSaved = network.SaveValues();
            const bool ticketSaved = ticket.SaveValues();
            const bool saved = networkSaved || ticketSaved;
            const bool unchanged =
                vault.read("NETWORK.INI") == kNetworkIni && vault.read("qmsuppt.txt") == kTicket;
            return std::string(saved ? "saved" : "failed") + (unchanged ? "|unchanged|" : "|changed|") +
                   network.LastError() + "|" + ticket.LastError();
        });
    }
};

TEST_F(VaultSaveReasonsTest, AFullVault) {
    const auto report = SaveIn(VaultState::Full);
    if (!report)
        GTEST_SKIP() << "no mount namespaces here";
    EXPECT_EQ(*report,
              "failed|unchanged|"
              "Cannot write NETWORK.INI: the utility partition is full (No space left on device)|"
              "Cannot write qmsuppt.txt: the utility partition is full (No space left on device)");
}

TEST_F(VaultSaveReasonsTest, AReadOnlyVault) {
    const auto report = SaveIn(VaultState::ReadOnly);
    if (!report)
        GTEST_SKIP() << "no mount namespaces here";
    // The ticket's save asks for the Vault first, which a read-only one is not; either way the
    // user reads that it is read-only.
    EXPECT_EQ(*report,
              "failed|unchanged|"
              "Cannot write NETWORK.INI: the utility partition is read-only (Read-only file system)|"
              "The utility partition is read-only (Read-only file system)");
}

}  // namespace
}  // namespace nvxwin
