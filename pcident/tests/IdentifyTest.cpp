// The quiet identification call that other programs use instead of running the tool.
#include "pcident/Identify.h"

#include <gtest/gtest.h>

#include "nvx/smbios/testing/TableOf.h"

using namespace nvx::smbios::testing;

TEST(Identify, MakerProductModelIdAndBiosVersion) {
    // Each row pairs a fixture machine with the identity it must give. Only the notebook has a
    // nonzero PC ID; the desktop and the foreign machine both give 0 but still report their
    // strings.
    const struct {
        Fixture machine;
        const char* manufacturer;
        const char* product;
        std::uint8_t pcId;
        const char* biosVersion;
    } cases[] = {
        {NotebookOfTheMaker(), "Quorvan-Miradex", "QM Meridian Notebook", 0x2A, "QX.M1.12"},
        {DesktopOfTheMaker(), "Quorvan-Miradex", "QM Quartz 520 Desktop", 0, "QD.K2.07"},
        {ForeignMachine(), "Acme Computer Corp.", "Acme Office 2000", 0, "6.00 PG"},
    };
    for (const auto& c : cases) {
        // IdentifyMachine reads the table member of the TableOf wrapper built from the fixture.
        TableOf machine(c.machine);
        const auto identity = pcident::IdentifyMachine(machine.table);
        EXPECT_EQ(identity.manufacturer, c.manufacturer);
        EXPECT_EQ(identity.productName, c.product);
        // The product name is streamed on a failure, since a PC ID mismatch alone would not say
        // which row failed.
        EXPECT_EQ(identity.pcId, c.pcId) << c.product;
        EXPECT_EQ(identity.biosVersion, c.biosVersion);
    }
}

TEST(Identify, NoTableIsAnEmptyIdentity) {
    // Sixty-four zero bytes hold no table. The call still returns, with every string empty and the
    // PC ID 0, rather than failing.
    TableOf nothing(std::string(64, '\0'));
    const auto identity = pcident::IdentifyMachine(nothing.table);
    EXPECT_EQ(identity.manufacturer, "");
    EXPECT_EQ(identity.productName, "");
    EXPECT_EQ(identity.pcId, 0);
    EXPECT_EQ(identity.biosVersion, "");
}
