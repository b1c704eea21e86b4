// The model queries on fixture tables: maker and family tests, PC IDs, platform characters and
// their one-byte encoding, division ID, processor speed, Service ID and born-on date, OEM strings.
#include <gtest/gtest.h>

#include "nvx/smbios/testing/TableOf.h"
#include "nvx/test/MemoryStream.h"
#include "pcident/ModelQueries.h"

using namespace nvx::smbios::testing;
using namespace pcident;
using nvx::smbios::testing::TableOf;
using nvx::test::MemoryStream;

namespace {

// The queries over one fixture, with verbose output captured.
struct Queries {
    // Members are built in declaration order, so settings and out exist before output takes them.
    // Both of output's streams are out's, so normal and verbose text land in one buffer. Verbose
    // is switched on in the body, before any query runs.
    explicit Queries(const Fixture& fixture) : t(fixture), output(settings, out.get(), out.get()) {
        settings.verbose = true;
    }
    // Each call builds a fresh ModelQueries over the same table, settings and output. A setting
    // one query changes, such as stripTags after BuildSku, is therefore seen by the next.
    ModelQueries q() { return ModelQueries(t.table, settings, output); }

    TableOf t;
    RunSettings settings;
    MemoryStream out;
    Output output;
};

// Starts from the notebook and replaces the type 1 manufacturer, product and version strings; the
// version defaults to "X".
Fixture WithSystem(const std::string& maker, const std::string& product, const std::string& model = "X") {
    Fixture f = NotebookOfTheMaker();
    f.Set(1, kSystemManufacturer, maker).Set(1, kSystemProduct, product).Set(1, kSystemVersion, model);
    return f;
}

// Only the type 0 BIOS version string changes, which is where the platform characters and division
// ID are read from.
Fixture WithBios(const std::string& version) {
    Fixture f = NotebookOfTheMaker();
    f.Set(0, kBiosVersion, version);
    return f;
}

// Drops the notebook's type 11 structure and supplies the given OEM strings instead, the first
// entry being string number 1.
Fixture WithOem(const std::vector<std::string>& strings) {
    Fixture f = NotebookOfTheMaker();
    f.Remove(11).OemStrings(strings);
    return f;
}

}  // namespace

TEST(ModelQueries, MakerAndFamilyTests) {
    // The rows show several rules. The maker test accepts any case, a hyphen or a space, and
    // trailing words, but not the two words reversed. The family tests do not hang on the maker
    // test, since a reversed maker name still gives Meridian and notebook. Family words count only
    // after a leading QM, and a Meridian product also counts as a notebook.
    struct Case {
        const char* maker;
        const char* product;
        bool maker_, meridian, cascadia, notebook, quartz;
    } cases[] = {
        {"MIRADEX QUORVAN", "QM Meridian", false, true, false, true, false},
        {"QUORVAN-MIRADEX", "NOTEBOOK QM", true, false, false, false, false},
        {"quorvan miradex company", "QM NOTEBOOK PC", true, false, false, true, false},
        {"Quorvan-Miradex", "QM Cascadia Notebook", true, false, true, true, false},
        {"Quorvan-Miradex", "Notebook Cascadia", true, false, false, false, false},
        {"Quorvan-Miradex", "QM Quartz 520", true, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + " / " + c.product);
        Queries qs(WithSystem(c.maker, c.product));
        auto q = qs.q();
        EXPECT_EQ(q.IsMakersSystem(), c.maker_);
        EXPECT_EQ(q.IsMeridian(), c.meridian);
        EXPECT_EQ(q.IsCascadiaNotebook(), c.cascadia);
        EXPECT_EQ(q.IsNotebook(), c.notebook);
        EXPECT_EQ(q.IsQuartzDesktop(), c.quartz);
    }
    // An empty manufacturer string fails the maker test.
    Fixture none = NotebookOfTheMaker();
    none.Set(1, kSystemManufacturer, "");
    EXPECT_FALSE(Queries(none).q().IsMakersSystem());
}

TEST(ModelQueries, PlatformCharactersAndDivision) {
    {
        // The two characters before the first dot are the platform characters, upper-cased. The
        // character after that dot is the division ID, kept as stored.
        Queries qs(WithBios("qx.m1.12"));
        const auto chars = qs.q().PlatformChars();
        ASSERT_TRUE(chars);
        EXPECT_EQ(chars->first, 'Q');
        EXPECT_EQ(chars->second, 'X');
        EXPECT_EQ(qs.q().DivisionId(), 'm');  // as stored, not upper-cased
    }
    // Four versions give no platform characters: one with no dot, one with the dot first, one with
    // the dot second, and the empty one. ComputePcId then falls back to lower-case "xx" and says
    // so in verbose output.
    for (const char* version : {"QX12", ".QX", "Q.X", ""}) {
        SCOPED_TRACE(version);
        Queries qs(WithBios(version));
        EXPECT_FALSE(qs.q().PlatformChars());
        const auto id = qs.q().ComputePcId(FixedString("unlisted"));
        EXPECT_EQ(id.platform.first, 'x');
        EXPECT_EQ(id.platform.second, 'x');
        EXPECT_NE(qs.out.str().find("Meridian Platform ID not found\n"), std::string::npos);
    }
    // A dot with nothing after it, or no dot at all, gives division ID 0.
    EXPECT_EQ(Queries(WithBios("QX.")).q().DivisionId(), 0);
    EXPECT_EQ(Queries(WithBios("QX12")).q().DivisionId(), 0);
}

TEST(ModelQueries, ComputePcId) {
    // The rows show several rules. With structure 0x80 present the PC ID is 0x2A for Meridian and
    // unlisted models, but a Cascadia model still gives 0x01. A Meridian model without the
    // structure gives 0xFE. Model matching ignores case. The platform comes from the model row,
    // and an unlisted model takes "QX" from the BIOS version.
    struct Case {
        const char* model;
        bool structure80;
        std::optional<std::uint8_t> forced;
        std::uint8_t pcId;
        const char* platform;
        const char* verbose;
    } cases[] = {
        {"Meridian 8500", true, {}, 0x2A, "AA", "QM DMI structure 80h found.\n"},
        {"meridian 8700 plus", true, {}, 0x2A, "AA", "QM DMI structure 80h found.\n"},
        {"Cascadia 3100", true, {}, 0x01, "CA", ""},
        {"Cascadia 3100", true, 0x33, 0x33, "CA", ""},
        {"Meridian 750", false, {}, 0xFE, "AB", "QM DMI structure 0x80 not found \n"},
        {"M6400", true, {}, 0x2A, "xx", "QM DMI structure 80h found.\n"},
        {"Trellis", false, {}, 0x0A, "BA", ""},
        {"Unlisted", true, {}, 0x2A, "QX", "QM DMI structure 80h found.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Fixture f = NotebookOfTheMaker();
        if (!c.structure80)
            f.Remove(0x80);
        Queries qs(f);
        // Forcing needs both the flag and the value. The forced 0x33 replaces the computed 0x01
        // but leaves the platform characters alone.
        if (c.forced) {
            qs.settings.pcIdForced = true;
            qs.settings.forcedPcId = *c.forced;
        }
        const auto id = qs.q().ComputePcId(FixedString(c.model));
        EXPECT_EQ(id.pcId, c.pcId);
        EXPECT_EQ(std::string({id.platform.first, id.platform.second}), c.platform);
        // The whole buffer is compared, so only the structure-0x80 lines may appear; a Cascadia
        // row prints nothing.
        EXPECT_EQ(qs.out.str(), c.verbose);
    }
    // Not a notebook and no structure 0x80: no identification.
    Fixture desktop = DesktopOfTheMaker();
    EXPECT_EQ(Queries(desktop).q().ComputePcId(FixedString("Quartz 520")).pcId, 0);
}

TEST(ModelQueries, EncodePlatformId) {
    // Worked numbers. "DB" with code 5: D sets 0x20 and B minus 0x40 adds 2, giving 0x22. "QX": Q
    // sets 0x60 and X minus 0x40 adds 0x18, giving 0x78. "CA" on a Cascadia product: the 0x80 flag
    // plus A's 1 gives 0x81. "EA": 0x40 plus 1 gives 0x41. Code 0 and a BIOS version without
    // platform characters both give 0.
    struct Case {
        const char* bios;
        const char* product;
        std::uint8_t code, expected;
    } cases[] = {
        {"DB.K1.01", "QM Meridian", 5, 0x22}, {"QX.M1.12", "QM Meridian", 5, 0x78},
        {"QX.M1.12", "QM Meridian", 0, 0x00}, {"CA.C1.05", "QM Cascadia Notebook", 1, 0x81},
        {"EA.C1.05", "QM Meridian", 1, 0x41}, {"C1.M", "QM Meridian", 1, 0xF1},  // '1' - 0x40 wraps
        {"QX12", "QM Meridian", 5, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bios);
        Fixture f = WithBios(c.bios);
        f.Set(1, kSystemProduct, c.product);
        EXPECT_EQ(Queries(f).q().EncodePlatformId(c.code), c.expected);
    }
}

TEST(ModelQueries, PlatformQuery) {
    // Query 0 answers 2 and a sentence on a non-Cascadia machine. Queries 1 and 2 return the first
    // and second platform character, both as text and as the result code.
    Queries meridian(NotebookOfTheMaker());
    EXPECT_EQ(meridian.q().PlatformQuery(0).text, "This is not a Cascadia Notebook");
    EXPECT_EQ(meridian.q().PlatformQuery(0).result, 2);
    EXPECT_EQ(meridian.q().PlatformQuery(1).text, "Q");  // from the BIOS version, never the model table
    EXPECT_EQ(meridian.q().PlatformQuery(2).result, 'X');

    // A Cascadia product with a CA BIOS version makes query 0 answer 1.
    Fixture cascadia = WithBios("CA.C1.05");
    cascadia.Set(1, kSystemProduct, "QM Cascadia Notebook");
    EXPECT_EQ(Queries(cascadia).q().PlatformQuery(0).result, 1);

    // With MakerStructure(0) in place of structure 0x80, query 0 fails with kUsageError and leaves
    // the text empty.
    Fixture zero = NotebookOfTheMaker();
    zero.Remove(0x80).MakerStructure(0);
    const auto query = Queries(zero).q().PlatformQuery(0);
    EXPECT_EQ(query.result, kUsageError);
    EXPECT_EQ(query.text, "");
}

TEST(ModelQueries, CpuSpeed) {
    // The text is the maximum speed, or the current one when the maximum is 0. The code is the
    // one-byte result. 1000 MHz gives 62 and 733 MHz gives 46, both near MHz divided by 16. 4096
    // and 65535 MHz give 0, as 4096 / 16 is already 256, past one byte.
    struct Case {
        std::uint16_t max, current;
        const char* text;
        std::uint8_t code;
    } cases[] = {{1000, 733, "1000 MHz", 62},
                 {0, 733, "733 MHz", 46},
                 {4096, 0, "4096 MHz", 0},
                 {65535, 0, "65535 MHz", 0}};
    for (const auto& c : cases) {
        Fixture f = NotebookOfTheMaker();
        f.Remove(4).Processor(c.max, c.current);
        const auto speed = Queries(f).q().CpuSpeed();
        ASSERT_TRUE(speed);
        EXPECT_EQ(speed->text, c.text);
        EXPECT_EQ(speed->code, c.code);
    }
    // Without structure 4 there is no speed at all, not a zero speed.
    EXPECT_FALSE(Queries(NotebookOfTheMaker().Remove(4)).q().CpuSpeed());
}

TEST(ModelQueries, ServiceIdAndBornOnDate) {
    // The three modes return the Service ID, the born-on date on one line, and the same date over
    // three lines. The date follows from the Service ID text: 12045 gives 2-15-2002, and an empty
    // ID still gives 1-0-1990. Only five characters are taken, so "11060XYZ" yields 11060. A tag
    // not at the start of the string still yields five characters from inside it.
    struct Case {
        const char* oem;
        const char* serviceId;
        const char* line;
        const char* lines;
    } cases[] = {
        {"Service ID: 12045", "12045", "2-15-2002\n", "2\n15\n2002\n"},
        {"SERVICE ID 11060XYZ", "11060", "3-0-2001\n", "3\n0\n2001\n"},
        {"xService ID: 12045", "D: 12", "1-0-1990\n", "1\n0\n1990\n"},
        {"SERVICE ID", "", "1-0-1990\n", "1\n0\n1990\n"},
        {"Service ID: 9", "9", "1-0-1999\n", "1\n0\n1999\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oem);
        Queries qs(WithOem({"$Model: D5A", c.oem}));
        EXPECT_EQ(qs.q().BornOnOrServiceId(BornOnMode::ServiceId)->view(), c.serviceId);
        EXPECT_EQ(qs.q().BornOnOrServiceId(BornOnMode::DateLine)->view(), c.line);
        EXPECT_EQ(qs.q().BornOnOrServiceId(BornOnMode::DateLines)->view(), c.lines);
    }
    // No Service ID string, no structure 11, or a string count of 0 each give no result.
    EXPECT_FALSE(Queries(WithOem({"$Model: D5A"})).q().BornOnOrServiceId(BornOnMode::ServiceId));
    EXPECT_FALSE(Queries(NotebookOfTheMaker().Remove(11)).q().BornOnOrServiceId(BornOnMode::ServiceId));
    Fixture countZero = WithOem({"Service ID: 12045"});
    // fields[0] is the structure's string count, so setting it to 0 hides the string that is still
    // stored.
    countZero.Find(11)->fields[0] = 0;
    EXPECT_FALSE(Queries(countZero).q().BornOnOrServiceId(BornOnMode::ServiceId));
}

TEST(ModelQueries, OemStringsAndSku) {
    // OEM strings are numbered from 1, so 0 and 6 are out of range for five strings.
    // FindTaggedOemString matches the tag without regard to case.
    Queries qs(WithOem({"$Model: D5A", "$OS: W2K", "$Local: ABA", "Code: 7", "A very long tag name: value"}));
    EXPECT_FALSE(qs.q().OemString(0));
    EXPECT_FALSE(qs.q().OemString(6));
    EXPECT_EQ(qs.q().OemString(4)->view(), "Code: 7");
    EXPECT_EQ(qs.q().FindTaggedOemString("$os")->view(), "$OS: W2K");
    EXPECT_FALSE(qs.q().FindTaggedOemString("$Missing"));
    // BuildSku joins the $Model, $OS and $Local values, with a hyphen before the last.
    EXPECT_EQ(qs.q().BuildSku()->view(), "D5AW2K-ABA");
    EXPECT_TRUE(qs.settings.stripTags);  // for the rest of the run
    // Once tags are stripped, only the text after the colon and its spaces is returned. A colon
    // past the 18th character is not taken as ending a tag, so string 5 comes back whole.
    EXPECT_EQ(qs.q().OemString(4)->view(), "7");
    EXPECT_EQ(qs.q().OemString(5)->view(), "A very long tag name: value");  // colon past 18 characters

    // Without a $Local string BuildSku gives nothing.
    EXPECT_FALSE(Queries(WithOem({"$Model: D5A", "$OS: W2K"})).q().BuildSku());
    EXPECT_EQ(StripTag("$Model:   ABC-12"), "ABC-12");

    // A count larger than the strings present: the walk stops at the end of the table.
    Fixture overCount = WithOem({"one"});
    overCount.Find(11)->fields[0] = 200;
    Queries over(overCount);
    // Every seventh number from 1 to 197 is asked for while only one string is stored. The results
    // are discarded; only the walk itself is exercised.
    for (std::uint8_t n = 1; n < 200; n += 7) (void)over.q().OemString(n);
    EXPECT_FALSE(over.q().FindTaggedOemString("$Nothing"));
}
