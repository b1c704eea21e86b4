// The about box, the two support-information windows and their identification text.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "nvx/system/Paths.h"
#include "nvxwin/forms/frmAbout.h"
#include "nvxwin/forms/frmBIOSInfo.h"
#include "nvxwin/forms/frmSuppInfo.h"
#include "nvxwin/testing/ShellWorld.h"

namespace nvxwin {
namespace {

namespace fs = std::filesystem;

using testing::ShellWorld;

// VersionText prints the major as is, the minor in two digits and the revision in four. For
// example, 3, 1, 5 gives "3.01.0005".
TEST(VersionText, MinorHasTwoDigitsAndRevisionFour) {
    EXPECT_EQ(VersionText(3, 0, 47).toStdString(), "3.00.0047");
    EXPECT_EQ(VersionText(3, 1, 5).toStdString(), "3.01.0005");
}

TEST_F(ShellWorld, AboutBoxShowsTheProgramsVersionAndTexts) {
    frmAbout about;
    EXPECT_EQ(about.windowTitle().toStdString(), "About Norvex for Windows");
    char version[32];
    // The expected text is built from the build's own version macros with the same format as
    // VersionText. The test then follows any change of version without being edited.
    std::snprintf(version, sizeof version, "%d.%02d.%04d", NVXWIN_VERSION_MAJOR, NVXWIN_VERSION_MINOR,
                  NVXWIN_VERSION_REVISION);
    EXPECT_EQ(about.lblVer->text().toStdString(), version);
    EXPECT_EQ(about.lblVersion->text().toStdString(), "Version");
    EXPECT_EQ(
        about.lblDescription->text().toStdString(),
        "This tool is part of QM Norvex. QM Norvex is QM's hardware diagnostics solution including off-line "
        "diagnostics, BIOS updates, and e-support capabilities.");
    EXPECT_EQ(about.lblDisclaimer->text().toStdString(),
              "Warning: For use only on supported QM computers with a Utility Partition.");
    EXPECT_EQ(about.cmdOK->text().toStdString(), "OK");
    EXPECT_TRUE(about.cmdOK->isDefault());
    // A null pixmap would mean the logo resource is not part of the build.
    EXPECT_FALSE(about.Image2->pixmap().isNull()) << "the product logo is compiled in";
}

TEST_F(ShellWorld, NotebookSupportWindowShowsIdentificationSerialAndServiceId) {
    // The Network.ini goes into the Vault before the window is built. The values below are read
    // when the window is constructed.
    vault.write("Network.ini", "[VaultConf]\r\nUSE_NET=NO\r\n");
    frmSuppInfoMERIDIAN info;
    EXPECT_EQ(info.windowTitle().toStdString(), "Support Information");
    EXPECT_EQ(info.txtIdentification->text().toStdString(), "024841h (HA)");
    EXPECT_EQ(info.txtSerialNumber->text().toStdString(), "CN20451234");
    // txtBornDate is the field under the "Service ID:" label, as the check on lblBornDate below
    // confirms.
    EXPECT_EQ(info.txtBornDate->text().toStdString(), "12045");
    EXPECT_TRUE(info.txtIdentification->isReadOnly());
    EXPECT_EQ(info.fraPC->toolTip().toStdString(), "machine informations");
    EXPECT_EQ(info.lblBornDate->text().toStdString(), "Service ID:");
}

// Each window shows the identification as the machine's own window does ("(HA)" on the notebooks).
TEST_F(ShellWorld, SupportWindowsRunTheIdentificationAtEachOpening) {
    DemoVault();  // the windows read through the backend, which needs a Vault
    frmSuppInfo first;
    EXPECT_EQ(first.txtIdentification->text().toStdString(), "024841h (HA)");
    // The machine is replaced by the maker's notebook with the BIOS version string of structure 0
    // set to "HB.M1.12". Only the window opened afterwards can show the new identification, so a
    // cached value would fail here.
    Machine(
        nvx::smbios::testing::NotebookOfTheMaker().Set(0, nvx::smbios::testing::kBiosVersion, "HB.M1.12"));
    frmSuppInfo second;
    EXPECT_EQ(second.txtIdentification->text().toStdString(), "024842h (HB)");
    // The monitor frame lies below the visible area.
    EXPECT_GE(second.fraMonitor->y(), second.height());
}

TEST_F(ShellWorld, WithoutIdentificationBothWindowsSayNotAvailableInTheUsersLanguage) {
    DemoVault();
    nvx::test::WriteFile(dir / "smbios.bin", "");  // no SMBIOS tables to read
    // French is chosen so the expected text is not the English one. The last check guards against
    // a test that passes only because both languages agree.
    SetLanguageIndex(kFrench);
    // The expected text comes from the same text table the windows use, so the test names no
    // French wording itself.
    const QString notAvailable = QString::fromStdString(LoadText(txt::kMsgNotAvailable));
    frmSuppInfo info;
    EXPECT_EQ(info.txtIdentification->text(), notAvailable);
    frmSuppInfoMERIDIAN notebook;
    EXPECT_EQ(notebook.txtIdentification->text(), notAvailable);
    EXPECT_NE(notAvailable.toStdString(), "Not available");
}

// The demo's ticket and BIOS.INI tell of the machine whose SMBIOS dump the windows read: the
// serial number, service ID and BIOS version shown are those written in the ticket.
TEST_F(ShellWorld, TheDemoWorldTellsOfOneMachine) {
    const fs::path world = dir / "world";
    // The script builds a whole world (Vault and SMBIOS dump) under the given folder, with the
    // program folder as its second argument. A non-zero exit stops the test, since nothing below
    // would mean anything.
    ASSERT_EQ(QProcess::execute(NVX_SOURCE_DIR "/scripts/demo-world",
                                {QString::fromStdString(world.string()),
                                 QString::fromStdString(nvx::sys::ProgramFolder())}),
              0);
    // Both variables point at the generated world only while these objects live. The windows then
    // read the script's files instead of the fixture's.
    nvx::test::ScopedEnv demoVault{"NVX_VAULT", (world / "vault").string()};
    nvx::test::ScopedEnv demoSmbios{"NVX_SMBIOS", (world / "smbios.bin").string()};
    const std::string ticket = nvx::test::ReadFile(world / "vault" / "qmsuppt.txt");
    // The value must be followed directly by "\r\n". A shown value that is only a prefix of the
    // ticket's value therefore fails. The labels carry the ticket's exact padding.
    auto inTicket = [&](const std::string& label, const QString& value) {
        EXPECT_NE(ticket.find(label + value.toStdString() + "\r\n"), std::string::npos)
            << label << value.toStdString();
    };
    frmSuppInfoMERIDIAN info;
    inTicket("  Serial Number:    ", info.txtSerialNumber->text());
    inTicket("  Service ID:       ", info.txtBornDate->text());
    frmBIOSInfo bios;
    inTicket("  BIOS Version:     ", bios.txtVerInstalled->text());
    // This is a substring search. The INI passes as long as it contains "CurrentVersion=" followed
    // by the shown version.
    EXPECT_NE(nvx::test::ReadFile(world / "vault" / "BIOS.INI")
                  .find("CurrentVersion=" + bios.txtVerInstalled->text().toStdString()),
              std::string::npos);
}

}  // namespace
}  // namespace nvxwin
