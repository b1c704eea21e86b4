// The engine program's identity of this machine: the configured SMBIOS source through pcident's
// identification, the platform ID in the catalog's two hex digits.
#include "nvxwin/tools/EngineIdentity.h"

#include <gtest/gtest.h>

#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/TempDir.h"

using namespace nvx::smbios::testing;
using nvxwin::tools::ThisMachine;

TEST(EngineIdentity, FromTheConfiguredSmbiosSource) {
    nvx::test::TempDir dir;
    // Each case pairs an SMBIOS fixture with what ThisMachine must report for it. Only the first
    // fixture expects a platform ID; the others expect none.
    const struct {
        Fixture machine;
        const char* manufacturer;
        const char* product;
        const char* platformId;
    } cases[] = {
        {NotebookOfTheMaker(), "Quorvan-Miradex", "QM Meridian Notebook", "2A"},
        {DesktopOfTheMaker(), "Quorvan-Miradex", "QM Quartz 520 Desktop", ""},
        {ForeignMachine(), "Acme Computer Corp.", "Acme Office 2000", ""},
    };
    for (const auto& c : cases) {
        nvx::test::WriteFile(dir / "machine.bin", c.machine.Dump());
        // NVX_SMBIOS points the configured source at this case's dump for the rest of the
        // iteration.
        nvx::test::ScopedEnv smbios("NVX_SMBIOS", (dir / "machine.bin").string());
        const auto machine = ThisMachine();
        EXPECT_EQ(machine.manufacturer, c.manufacturer);
        EXPECT_EQ(machine.productName, c.product);
        EXPECT_EQ(machine.platformId, c.platformId) << c.manufacturer << " " << machine.productName;
    }
    // A path where no file was written stands for unreadable tables: manufacturer and platform ID
    // come back empty.
    nvx::test::ScopedEnv none("NVX_SMBIOS", (dir / "missing.bin").string());
    const auto unknown = ThisMachine();
    EXPECT_EQ(unknown.manufacturer, "");
    EXPECT_EQ(unknown.platformId, "");
}
