// VaultSystem with fake identification tools (shell scripts with chosen exit codes and output
// in a temp program folder): the notebook and desktop paths and their recovery.
#include "nvxwin/vault/VaultSystem.h"

#include "ModelTesting.h"
#include "nvxwin/core/modNVXW.h"
#include "nvxwin/vault/VaultBIOS.h"

namespace nvxwin {
namespace {

using testing::ModelWorld;
namespace fs = std::filesystem;
using CallList = std::vector<std::string>;
// The text that every value falls back to when it cannot be learnt.
const std::string kNotAvailable = "Not available";

struct VaultSystemTest : ModelWorld {
    // Loads a fresh VaultSystem and checks what every load here must give: both monitor values
    // unavailable and no leftovers.
    VaultSystem Loaded() {
        VaultSystem system;
        system.LoadValues();
        EXPECT_EQ(system.MonitorID(), kNotAvailable);
        EXPECT_EQ(system.MonitorSN(), kNotAvailable);
        EXPECT_TRUE(Leftovers().empty());
        return system;
    }
    // A fake pcident that answers -P0 with exit status 2, which sends the load down the notebook
    // path, and runs the given snippets for the service-ID and serial steps.
    void Notebook(const std::string& serviceIdStep, const std::string& serialStep) {
        FakeTool("pcident", {{"-P0", "exit 2"}, {"-DS -P1", serviceIdStep}, {"-Ds -P2", serialStep}});
    }
};

// The code gets an h. On a notebook the last two pairs are read as hexadecimal character codes and
// shown in brackets; a pair that is not hexadecimal, such as zz, adds nothing, fewer pairs give
// empty brackets, and Not available passes through unchanged.
TEST(IdentificationText, TheNotebooksAddTheCharactersOfTheLastTwoPairs) {
    EXPECT_EQ(IdentificationText("1A", false), "1Ah");
    EXPECT_EQ(IdentificationText("024841", true), "024841h (HA)");
    EXPECT_EQ(IdentificationText("02zz41", true), "02zz41h (A)");
    EXPECT_EQ(IdentificationText("4", true), "4h ()");
    EXPECT_EQ(IdentificationText(kNotAvailable, true), kNotAvailable);
    EXPECT_EQ(IdentificationText(kNotAvailable, false), kNotAvailable);
}

TEST_F(VaultSystemTest, NotebookIdentificationFromThreeCodes) {
    // Each step's exit status gives two hexadecimal digits of the identification, in call order:
    // 02 from -P0, then one pair for each of the two later steps.
    Notebook(Prints("12045\nH\n", 'H'), Prints("CN20451234\r\nA\r\n", 'A'));
    vault.write("Network.ini", "[VaultConf]\r\nUSE_NET=NO\r\n");  // not read on a notebook
    const VaultSystem system = Loaded();
    EXPECT_EQ(system.SystemType(), "MERIDIAN");
    EXPECT_EQ(system.Identification(), "024841");
    EXPECT_EQ(system.BornDate(), "12045");
    EXPECT_EQ(system.SerialNumber(), "CN20451234");
    EXPECT_EQ(Calls("pcident"), (CallList{"-P0", "-DS -P1", "-Ds -P2"}));
    // vidavari is never run on the notebook path, so it leaves no call log.
    EXPECT_FALSE(fs::exists(dir / "bin/vidavari.log"));
}

TEST_F(VaultSystemTest, NotebookRecovery) {
    struct Case {
        const char* what;
        std::string serviceIdStep, serialStep;
        std::string identification, bornDate, serialNumber;
        CallList calls;
    };
    // As the real tool: the value line, then the platform character's line.
    const std::string serviceId = Prints("12045\nH\n", 72);
    const std::string serial = Prints("CN20451234\nA\n", 65);
    // Fails on its first run only (the tool counts its runs in a file of the working folder).
    const std::string serialSecondTime =
        "if [ -e once ]; then " + serial + "; fi; touch once; " + LosesItsOutput(65);
    // If the serial step's output is lost, the step is run once more, but not when the service-ID
    // step has already lost its own. A failed serial step drops its pair from the identification,
    // and empty output counts as lost. A crash puts the crash status in place of the pair. A
    // single printed line is taken as the platform character, not as the value, while an empty
    // first line is a value.
    const Case cases[] = {
        {"service ID lost: the pair still counts, the serial step still runs",
         LosesItsOutput(72),
         serial,
         "024841",
         kNotAvailable,
         "CN20451234",
         {"-P0", "-DS -P1", "-Ds -P2"}},
        {"serial lost: four digits, the serial step runs twice",
         serviceId,
         LosesItsOutput(65),
         "0248",
         "12045",
         kNotAvailable,
         {"-P0", "-DS -P1", "-Ds -P2", "-Ds -P2"}},
        {"both lost: the second failure ends the load",
         LosesItsOutput(72),
         LosesItsOutput(65),
         "0248",
         kNotAvailable,
         kNotAvailable,
         {"-P0", "-DS -P1", "-Ds -P2"}},
        {"serial found on the second run",
         serviceId,
         serialSecondTime,
         "024841",
         "12045",
         "CN20451234",
         {"-P0", "-DS -P1", "-Ds -P2", "-Ds -P2"}},
        {"tool prints nothing",
         Prints("", 72),
         Prints("", 65),
         "0248",
         kNotAvailable,
         kNotAvailable,
         {"-P0", "-DS -P1", "-Ds -P2"}},
        {"tool crashes in the service-ID step",
         "kill -KILL $$",
         serial,
         "02"
         "C0000009"  // a crash status, as Windows hands back for a crashed tool
         "41",
         kNotAvailable,
         "CN20451234",
         {"-P0", "-DS -P1", "-Ds -P2"}},
        {"firmware without a service ID: the character line is not the value",
         Prints("H\n", 72),
         serial,
         "024841",
         kNotAvailable,
         "CN20451234",
         {"-P0", "-DS -P1", "-Ds -P2"}},
        {"firmware without a serial number: the character line is not the value",
         serviceId,
         Prints("A\r\n", 65),
         "024841",
         "12045",
         kNotAvailable,
         {"-P0", "-DS -P1", "-Ds -P2"}},
        {"first line empty",
         Prints("\n12045\n", 72),
         serial,
         "024841",
         "",
         "CN20451234",
         {"-P0", "-DS -P1", "-Ds -P2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The call log and the once marker would otherwise carry over from the previous case: the
        // log would lengthen Calls, and the marker would let the serial step succeed on its first
        // run.
        fs::remove(dir / "bin/pcident.log");
        fs::remove(work / "once");
        Notebook(c.serviceIdStep, c.serialStep);
        // Built without Loaded, so the once marker can be removed before Leftovers is checked.
        const VaultSystem system = [&] {
            VaultSystem s;
            s.LoadValues();
            return s;
        }();
        fs::remove(work / "once");
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(system.SystemType(), "MERIDIAN");
        EXPECT_EQ(system.Identification(), c.identification);
        EXPECT_EQ(system.BornDate(), c.bornDate);
        EXPECT_EQ(system.SerialNumber(), c.serialNumber);
        EXPECT_EQ(Calls("pcident"), c.calls);
    }
}

// The identification is vidavari's exit status in hexadecimal without a leading zero, with 255
// giving Not available; for example 200 gives C8. The serial number comes from the first line
// holding Serial Number: up to ten characters after its first apostrophe, stopping at the line
// end. Without an apostrophe it is the line's first ten characters.
TEST_F(VaultSystemTest, DesktopPath) {
    struct Case {
        const char* what;
        std::string pcident;   // snippet for "-P0"; empty: no pcident at all
        std::string vidavari;  // snippet for "-s"; empty: no vidavari at all
        std::string identification, serialNumber;
    };
    const std::string quartz = Prints("System Serial Number: 'QD11060042'\n", 7);
    const Case cases[] = {
        {"pcident says Quartz", "exit 255", quartz, "7", "QD11060042"},
        {"pcident does not know the machine", "exit 0", quartz, "7", "QD11060042"},
        {"no pcident", "", quartz, "7", "QD11060042"},
        {"two hexadecimal digits", "exit 0", Prints("System Serial Number: 'QD11060042'\n", 200), "C8",
         "QD11060042"},
        {"code 255 identifies nothing", "exit 0", Prints("System Serial Number: 'QD11060042'\n", 255),
         kNotAvailable, "QD11060042"},
        {"twelve characters: the first ten", "exit 0", Prints("Serial Number: 'ABCDEFGHIJKL'\n", 9), "9",
         "ABCDEFGHIJ"},
        {"short line", "exit 0", Prints("Serial Number: 'AB\r\n", 9), "9", "AB"},
        {"no apostrophe: the line's first ten", "exit 0", Prints("Serial Number QD11060042\n", 9), "9",
         "Serial Num"},
        {"first matching line wins", "exit 0",
         Prints("BIOS version: 'x'\r\nChassis Serial Number: 'FIRST00001'\rSerial Number: 'SECOND'\n", 9),
         "9", "FIRST00001"},
        {"no serial line", "exit 0", Prints("BIOS version: 'x'\n", 9), "9", kNotAvailable},
        {"tool prints nothing", "exit 0", Prints("", 9), "9", kNotAvailable},
        {"output lost", "exit 0", LosesItsOutput(9), "9", kNotAvailable},
        {"no vidavari", "exit 0", "", kNotAvailable, kNotAvailable},
        {"bytes above 127", "exit 0", Prints("Serial Number: '\xe9\xff\x80'\n", 1), "1", "\xe9\xff\x80'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with neither tool and installs only those it names, so an empty snippet
        // means the tool is absent.
        for (const char* tool : {"pcident", "vidavari"}) fs::remove(dir / "bin" / tool);
        if (!c.pcident.empty())
            FakeTool("pcident", {{"-P0", c.pcident}});
        if (!c.vidavari.empty())
            FakeTool("vidavari", {{"-s", c.vidavari}});
        const VaultSystem system = Loaded();
        EXPECT_EQ(system.SystemType(), "");
        EXPECT_EQ(system.Identification(), c.identification);
        EXPECT_EQ(system.SerialNumber(), c.serialNumber);
        // BornDate comes only from the notebook path, so it is unavailable on every desktop.
        EXPECT_EQ(system.BornDate(), kNotAvailable);
    }
}

TEST_F(VaultSystemTest, UseNetOfTheVaultMakesAnOnyx) {
    struct Case {
        const char* what;
        const char* networkIni;  // nullptr: no file
        std::string systemType;
    };
    // USE_NET of N or no makes the type ONYX. Section, key and value are matched regardless of
    // case, and blanks around '=' are allowed. Any other value, a missing key, another section or
    // no file leaves the type empty.
    const Case cases[] = {
        {"N", "[VaultConf]\r\nUSE_NET=N\r\n", "ONYX"},
        {"no, lower case", "[vaultconf]\r\nuse_net = no\r\n", "ONYX"},
        {"yes", "[VaultConf]\r\nUSE_NET=YES\r\n", ""},
        {"missing key", "[VaultConf]\r\nOTHER=N\r\n", ""},
        {"empty value", "[VaultConf]\r\nUSE_NET=\r\n", ""},
        {"another section", "[GENERAL]\r\nUSE_NET=N\r\n", ""},
        {"no file", nullptr, ""},
    };
    FakeTool("pcident", {{"-P0", "exit 255"}});
    FakeTool("vidavari", {{"-s", Prints("System Serial Number: 'QD11060042'\n", 7)}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(vault.path() / "Network.ini");
        if (c.networkIni)
            vault.write("NETWORK.INI", c.networkIni);  // one file, whatever the case
        EXPECT_EQ(Loaded().SystemType(), c.systemType);
    }
    // Without either tool the Vault still decides.
    fs::remove(dir / "bin/pcident");
    fs::remove(dir / "bin/vidavari");
    vault.write("NETWORK.INI", "[VaultConf]\r\nUSE_NET=N\r\n");
    const VaultSystem system = Loaded();
    EXPECT_EQ(system.SystemType(), "ONYX");
    EXPECT_EQ(system.Identification(), kNotAvailable);
}

// The setters do nothing, and each LoadValues forgets the previous results, so the reload without
// pcident ends with every value unavailable and an empty type.
TEST_F(VaultSystemTest, EveryLoadStartsAfreshAndAssignmentsAreIgnored) {
    Notebook(Prints("12045\nH\n", 'H'), Prints("CN20451234\nA\n", 'A'));
    VaultSystem system = Loaded();
    system.Identification("x");
    system.SerialNumber("x");
    system.BornDate("x");
    system.SystemType("x");
    system.MonitorID("x");
    system.MonitorSN("x");
    EXPECT_EQ(system.Identification(), "024841");
    EXPECT_EQ(system.SystemType(), "MERIDIAN");

    fs::remove(dir / "bin/pcident");  // now a machine without tools
    system.LoadValues();
    EXPECT_EQ(system.SystemType(), "");
    EXPECT_EQ(system.Identification(), kNotAvailable);
    EXPECT_EQ(system.BornDate(), kNotAvailable);
    EXPECT_EQ(system.SerialNumber(), kNotAvailable);
}

TEST_F(VaultSystemTest, ARunThatFailsOutrightEndsInTheFallBacks) {
    // On the 95/98/Me family a tool that leaves no exit-code file makes the run itself fail.
    Notebook(Prints("12045\nH\n", 'H'), Prints("CN20451234\nA\n", 'A'));
    FakeTool("vidavari", {{"-b", Prints("BIOS version: 'QX.M1.12'\n", 0)}});
    vault.write("BIOS.INI", "NewVersion=QX.M1.14\r\n");
    // The probe's value selects that family for both loads; it is cleared right after them, before
    // any check.
    SetPlatformProbe([] { return std::optional<std::uint32_t>(1); });
    const VaultSystem system = Loaded();
    VaultBIOS bios;
    bios.LoadValues();
    SetPlatformProbe(nullptr);
    // The run fails outright, so even the notebook answer of the first pcident call is lost and
    // the type stays empty.
    EXPECT_EQ(system.SystemType(), "");
    EXPECT_EQ(system.Identification(), kNotAvailable);
    EXPECT_EQ(system.SerialNumber(), kNotAvailable);
    EXPECT_EQ(bios.SystemVersion(), kNotAvailable);
    EXPECT_EQ(bios.VAULTVersion(), kNotAvailable);  // the failure skips "BIOS.INI"
}

}  // namespace
}  // namespace nvxwin
