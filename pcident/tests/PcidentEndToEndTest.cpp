// The real pcident executable on fixture machines: standard output, standard error, the output
// file and the exit code, for the calls NvxWin makes and every option.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/ProcessRunner.h"
#include "nvx/test/TempDir.h"

using namespace nvx::smbios::testing;
using nvx::test::ReadFile;
using nvx::test::RunProgram;
using nvx::test::ScopedEnv;
using nvx::test::TempDir;

namespace {

// The help text the tool prints for -h and for usage errors, compared byte for byte, so it must
// match the tool's help exactly.
const std::string kUsage =
    "pcident.exe: 32 bits utility to identify the QM Meridian models.\n"
    "\n"
    "The PC ID will be reported as exit code (ERRORLEVEL) of 0 if the machine is\n"
    "not recognized. Only Meridians and Cascadia Notebooks are recognized.  All\n"
    "Quartzs will have the return code of 0xff.  QM Notebooks which do not have\n"
    "a PC ID assigned to them will return 0xfe\n"
    "\n"
    "Version 1.14 built on Jun 25 2002 \n"
    "\n"
    "Copyright (c) 1998-2002 Quorvan-Miradex Corporation. All rights reserved.\n"
    "\n"
    "Usage:\n"
    "\tpcident [options] [Output File]\n"
    "Options:\n"
    "\t-v\tVerbose mode. Gives detailed information.\n"
    "\t-c\tCheckqm mode. Outputs same exit codes as old checkqm program.\n"
    "\t-s\tSilent mode. No print out to the screen.\n"
    "\t-p\tPlatform ID mode.  Return code is the two charactor platform ID\n"
    "\t\tencoded to fit into one byte.  Return code of zero is an error.\n"
    "\t\tXXXXXXXX\n"
    "\t\t||||___|-- ASCII code of the least significant character\n"
    "\t\t|||        minus 0x40 ('Undefined'=0; 'A'=1; 'B'=2; etc.)\n"
    "\t\t|||------- encoded most significant character, 00='C';01='D';\n"
    "\t\t|          10='E';11='Other'(lower 5 bits set to PC ID)\n"
    "\t\t|--------- cascadia flag.  1=cascadia notebook\n"
    "\t-Px\tGet Platform ID characters. Where x is: \n"
    "\t\t  0:  Is Cascdia PC?  Return 1 for Cascadia, 2 otherwise.\n"
    "\t\t  1:  Retrieve first (left most) character.  Return ASCII code.\n"
    "\t\t  2:  Retrieve second character.  Return ASCII code.\n"
    "\t-Rxx\tForce return code (ERRORLEVEL) where xx is hex value of\n"
    "\t\tthe return code.  Must be less than 0xff (decimal 255)\n"
    "\t-I\tDivision ID code. Output code to display and the ASCII code\n"
    "\t\tof the character is the return code.\n"
    "\t-C\tMaximum CPU speed. Output as string.  The return code is the\n"
    "\t\tCPU speed in MHz shifted 4 bits to the right (divided by 16).\n"
    "\t\tMultiply return code by 16 and round to the nearest 20.\n"
    "\t-Dx\tDMI string dump mode.  Where x is:\n"
    "\t\t  p:   Product Name.\n"
    "\t\t  m:   Product Model.\n"
    "\t\t  s:   Serial Number.\n"
    "\t\t  v:   BIOS Version.\n"
    "\t\t  b:   Born On Date. (single line output)\n"
    "\t\t  B:   Born On Date. (multiple line output)\n"
    "\t\t  S:   Service ID.\n"
    "\t-Oxx:\tOEM string number xx.\n"
    "\t-oxx:\tOEM string number xx w/o leading tag.\n"
    "\t-S\tOutput SKU information.\n"
    "\t-d\tDumps the error code to the screen. (for debugging)\n"
    "\t-F\tForce PnP interface to be used to retrieve SM BIOS data.\n"
    "\t-h|H|?\tGives this informational help.\n"
    "\n"
    "Output File:  Name of the file to recieve the text output.  File\n"
    "will be overwritten.  PCIDENT use stdout if no file specified.\n"
    "\n"
    "Notes:\n";

// The machines of the cases.
Fixture Machine(const std::string& name) {
    // Each name maps to a variant of the notebook or desktop fixture, or to the foreign machine.
    // An unknown name gives an empty Fixture.
    if (name == "notebook")
        return NotebookOfTheMaker();
    // A CA BIOS version and a Cascadia product and model, with no structure 0x80, so the cases
    // expect PC ID 0x01 and platform CA.
    if (name == "cascadia") {
        Fixture f = NotebookOfTheMaker();
        f.Set(0, kBiosVersion, "CA.C1.05").Set(1, kSystemProduct, "QM Cascadia Notebook");
        f.Set(1, kSystemVersion, "Cascadia 3100").Remove(0x80);
        return f;
    }
    // The Trellis model row gives PC ID 0x0A and platform BA.
    if (name == "trellis")
        return NotebookOfTheMaker().Set(1, kSystemVersion, "Trellis T2");
    if (name == "no80") {  // a QM notebook without structure 0x80, model row 5 ("xx")
        Fixture f = NotebookOfTheMaker();
        f.Set(1, kSystemProduct, "QM Notebook 64").Set(1, kSystemVersion, "6400 Series").Remove(0x80);
        return f;
    }
    // MakerStructure(0) replaces structure 0x80. The cases expect no identification line and exit
    // code 0, or 6 with -c.
    if (name == "pcid0")
        return NotebookOfTheMaker().Remove(0x80).MakerStructure(0);
    // The Cascadia model with MakerStructure(0): identification still gives 0x01, but -P0 ends in
    // the usage text.
    if (name == "row3zero")
        return NotebookOfTheMaker().Set(1, kSystemVersion, "Cascadia 3100").Remove(0x80).MakerStructure(0);
    // MakerStructure(5) in place of structure 0x80: the cases expect PC ID 5 with the Meridian
    // line.
    if (name == "pcid5")
        return NotebookOfTheMaker().Remove(0x80).MakerStructure(5);
    // An empty model string: verbose output reports "Model not found" and the exit code is 0.
    if (name == "nomodel")
        return NotebookOfTheMaker().Set(1, kSystemVersion, "");
    if (name == "quartz")
        return DesktopOfTheMaker();
    // A product of the maker that fits no family gives the "UnKnown QM machine" line and 0.
    if (name == "other")
        return DesktopOfTheMaker().Set(1, kSystemProduct, "QM Server 9");
    if (name == "foreign")
        return ForeignMachine();
    // Without a type 0 structure the tool prints nothing and exits with 0.
    if (name == "notype0")
        return NotebookOfTheMaker().Remove(0);
    return Fixture();
}

// out and err are the exact standard output and standard error. err may hold {pcident}, which
// Expand replaces by the tool's path.
struct Case {
    const char* machine;  // a fixture above, "missing" (no file) or "garbage"
    std::vector<std::string> arguments;
    std::string out;
    int exitCode;
    std::string err = "";
};

// The notebook's identification line: PC ID in hex, division ID, platform characters and model
// text.
const std::string kLine = "0x2a  M  AA  Meridian 8500\n";

// The exit code carries the result: the PC ID, a platform character's code, or 0 for a foreign or
// unreadable machine. Dump items print in a fixed order whatever order they are given in. Dump and
// -P queries replace the identification line, except on the desktop, which always prints its line.
// -p changes only the exit code, -R forces it, and -c maps results to 4, 2, 6 or 8. -s silences
// everything but -d's line.
const Case kCases[] = {
    // The identification line and the three calls of NvxWin.
    {"notebook", {}, kLine, 0x2A},
    {"notebook", {"-P0"}, "This is not a Cascadia Notebook\n", 2},
    {"notebook", {"-DS", "-P1"}, "12045\nQ\n", 'Q'},
    {"notebook", {"-Ds", "-P2"}, "CN20451234\nX\n", 'X'},
    {"notebook", {"-P1>_nvxw.$$$"}, "Q\n", 'Q'},
    {"cascadia", {}, "0x01  M  CA  Cascadia 3100\n", 1},
    {"cascadia", {"-P0"}, "This is a Cascadia Notebook\n", 1},
    {"cascadia", {"-DS", "-P1"}, "12045\nC\n", 'C'},
    {"cascadia", {"-p"}, "0x01  M  CA  Cascadia 3100\n", 0x81},
    {"trellis", {}, "0x0a  M  BA  Trellis T2\n", 0x0A},
    {"no80", {}, "0xfe  M  xx  6400 Series\n", 0xFE},
    {"pcid5", {}, "0x05  M  AA  Meridian 8500\n", 5},
    {"quartz", {}, "0xff  QM Quartz\n", 0xFF},
    {"quartz", {"-P0"}, "0xff  QM Quartz\n", 0xFF},
    {"quartz", {"-DS", "-P1"}, "0xff  QM Quartz\n", 0xFF},
    {"quartz", {"-Ds", "-P2"}, "0xff  QM Quartz\n", 0xFF},
    {"other", {}, "0x00  UnKnown QM machine\n", 0},
    {"foreign", {}, "", 0},
    {"foreign", {"-P0"}, "", 0},
    {"missing", {"-P0"}, "", 0},
    {"garbage", {}, "", 0},
    {"notebook-sm3", {}, kLine, 0x2A},
    {"notebook-sysfs", {"-Ds", "-P2"}, "CN20451234\nX\n", 'X'},
    {"notebook-cut", {"-v"}, "SMBIOS 2.1+ interface found\nThis is not a QM system\nNot a QM machine\n", 0},
    {"notype0", {}, "", 0},
    {"nomodel", {}, "", 0},
    {"pcid0", {}, "", 0},
    // Dump items, in their fixed order whatever the order given.
    {"notebook", {"-Ds", "-Dp", "-Dm"}, "Meridian 8500\nCN20451234\nQM Meridian Notebook\n", 0x2A},
    {"notebook", {"-DP", "-DM"}, "Meridian 8500\nQM Meridian Notebook\n", 0x2A},
    {"notebook", {"-Dv"}, "QX.M1.12\n", 0x2A},
    {"notebook", {"-Dv", "-P0"}, "This is not a Cascadia Notebook\n", 2},
    {"notebook", {"-DS"}, "12045\n", 0x2A},
    {"notebook", {"-DSxyz"}, "12045\n", 0x2A},
    {"notebook", {"-Db"}, "2-15-2002\n\n", 0x2A},
    {"notebook", {"-DB"}, "2\n15\n2002\n\n", 0x2A},
    {"notebook", {"-DB", "-DS"}, "12045\n", 0x2A},
    {"notebook", {"-O1"}, "$Model: D5A\n", 0x2A},
    {"notebook", {"-o", "0x04"}, "12045\n", 0x2A},
    {"notebook", {"-O0"}, "", 0x2A},
    {"notebook", {"-O9"}, "", 0x2A},
    {"notebook", {"-Ozz"}, kLine, 0x2A},  // a bad number is ignored
    {"notebook", {"-S"}, "D5AW2K-ABA\n", 0x2A},
    {"notebook", {"-S", "-O2"}, "$OS: W2K\nD5AW2K-ABA\n", 0x2A},
    {"quartz", {"-Dv"}, "0xff  QM Quartz\n", 0xFF},
    // Division ID, processor speed: any machine of the maker.
    {"notebook", {"-I"}, "M\n", 'M'},
    {"quartz", {"-I"}, "K\n", 'K'},
    {"notebook", {"-C"}, "1000 MHz\n", 62},
    {"notebook", {"-C", "-I"}, "M\n", 'M'},
    {"foreign", {"-C"}, "", 0},
    // Platform-ID encoding and forced PC IDs.
    {"notebook", {"-p"}, kLine, 0x78},
    {"notebook", {"-p", "-Dv"}, "QX.M1.12\n", 0x78},
    {"quartz", {"-p"}, "0xff  QM Quartz\n", 0x64},  // Q and D: 'D' - 0x40, or 0x60
    {"other", {"-p"}, "0x00  UnKnown QM machine\n", 0},
    {"notebook", {"-R5"}, "0x05  M  AA  Meridian 8500\n", 5},
    {"notebook", {"-R1FF"}, "0xff  M  AA  Meridian 8500\n", 0xFF},
    {"notebook", {"-R0x"}, "", 0},
    {"notebook", {"-R12345"}, kLine, 0x2A},
    {"notebook", {"-R81"}, "0x81  M  AA  Meridian 8500\n" + kUsage, 0},
    {"row3zero", {}, "0x01  M  CA  Cascadia 3100\n", 1},
    {"row3zero", {"-P0"}, "\n" + kUsage, 0},
    {"pcid0", {"-P0"}, "", 0},
    {"cascadia", {"-R0", "-P0"}, "", 0},
    // Checkqm mode.
    {"notebook", {"-c"}, kLine, 4},
    {"quartz", {"-c"}, "0xff  QM Quartz\n", 2},
    {"other", {"-c"}, "0x00  UnKnown QM machine\n", 0},
    {"foreign", {"-c"}, "", 0},
    {"missing", {"-c"}, "", 6},
    {"pcid0", {"-c"}, "", 6},
    {"notebook", {"-c", "-h"}, "", 8},
    {"notebook", {"-h", "-c"}, kUsage, 0},
    {"notebook", {"-c", "-x"}, "", 8, "{pcident}: illegal option -- x\n"},
    // Verbose, silent, the exit-code line.
    {"notebook",
     {"-v"},
     "SMBIOS 2.1+ interface found\nQM system found\nMeridian PC found\nQM DMI structure 80h found.\n" + kLine,
     0x2A},
    {"cascadia",
     {"-V"},
     "SMBIOS 2.1+ interface found\nQM system found\nCascadia Notebook PC Found\n0x01  M  CA  Cascadia 3100\n",
     1},
    {"no80",
     {"-v"},
     "SMBIOS 2.1+ interface found\nQM system found\nQM Notebook PC found\nQM DMI structure 0x80 not found \n"
     "0xfe  M  xx  6400 Series\n",
     0xFE},
    {"notebook",
     {"-v", "-P1"},
     "SMBIOS 2.1+ interface found\nQM system found\nMeridian PC found\nQM DMI structure 80h found.\n"
     "QM DMI structure 80h found.\nQ\n",
     'Q'},
    {"pcid0",
     {"-v"},
     "SMBIOS 2.1+ interface found\nQM system found\nMeridian PC found\nQM DMI structure 80h found.\n"
     "Unknown Notebook found\nNo DMI found\n",
     0},
    {"nomodel", {"-v"}, "SMBIOS 2.1+ interface found\nQM system found\nModel not found\n", 0},
    {"foreign", {"-v"}, "SMBIOS 2.1+ interface found\nThis is not a QM system\nNot a QM machine\n", 0},
    {"missing", {"-v"}, "No DMI found\n", 0},
    {"notebook", {"-v", "-s"}, "", 0x2A},
    {"notebook", {"-s", "-v"}, "", 0x2A},
    {"notebook", {"-s", "-d"}, "Error Code:  0x2a\n", 0x2A},
    {"notebook", {"-d"}, kLine + "Error Code:  0x2a\n", 0x2A},
    {"notebook", {"-d", "-h"}, kUsage + "Error Code:  0x0\n", 0},
    {"notebook", {"-v", "-h"}, "Usage error\n" + kUsage, 0},
    {"notebook", {"-F", "-s"}, "", 0x2A},
    // Usage errors.
    {"notebook", {"-h"}, kUsage, 0},
    {"notebook", {"-H"}, kUsage, 0},
    {"notebook", {"-?"}, kUsage, 0},
    {"notebook", {"-P3"}, kUsage, 0},
    {"notebook", {"-Dx"}, kUsage, 0},
    {"notebook", {"-s", "-h"}, kUsage, 0},
    {"notebook", {"-x"}, kUsage, 0, "{pcident}: illegal option -- x\n"},
    {"notebook", {"-vR"}, "Usage error\n" + kUsage, 0, "{pcident}: option requires an argument -- R\n"},
    {"missing", {"-h"}, kUsage, 0},
    {"notebook", {"--", "-v"}, "", 0x2A},  // "-v" is the output file
};

// Replaces every {pcident} with the tool's path under NVX_BIN_DIR, since the tool's error messages
// name it by that path. The search restarts from the beginning after each replacement, and 9 is
// the placeholder's length.
std::string Expand(std::string text) {
    const std::string program = std::string(std::getenv("NVX_BIN_DIR")) + "/pcident";
    for (std::size_t at; (at = text.find("{pcident}")) != std::string::npos;) text.replace(at, 9, program);
    return text;
}

// One test per kCases entry, named by CaseName.
class PcidentRun : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(PcidentRun, OutputAndExitCode) {
    const Case& c = GetParam();
    TempDir dir;
    // Most machines are written as machine.bin in a fresh temporary folder. "missing" writes
    // nothing, so the source names a file that does not exist.
    std::string source = (dir / "machine.bin").string();
    if (std::string(c.machine) == "garbage") {
        // A file of 4096 identical bytes, for which the case expects no output and exit code 0.
        dir.write("machine.bin", std::string(4096, '\x5f'));
    } else if (std::string(c.machine) == "notebook-sm3") {
        // The same notebook behind a 64-bit entry point, for which the case expects the plain
        // notebook line.
        dir.write("machine.bin", NotebookOfTheMaker().Dump({.entryPoint64 = true}));
    } else if (std::string(c.machine) == "notebook-sysfs") {
        // Here the source is a folder of table files, as sysfs presents them, rather than a single
        // dump file.
        source = (dir / "tables").string();
        NotebookOfTheMaker().WriteSysfs(source, {.entryPoint64 = true});
    } else if (std::string(c.machine) == "notebook-cut") {
        // The dump is cut at byte 120, and the case expects the maker test to fail on what
        // remains.
        dir.write("machine.bin", NotebookOfTheMaker().Dump({.cutTableAt = 120}));
    } else if (std::string(c.machine) != "missing") {
        dir.write("machine.bin", Machine(c.machine).Dump());
    }
    // The tool reads its tables from the path in NVX_SMBIOS, set here for the scope of this test.
    ScopedEnv smbios("NVX_SMBIOS", source);
    // The temporary folder is the working directory, so a relative output-file argument such as
    // "-v" after "--" is created there.
    const auto result = RunProgram("pcident", c.arguments, dir.path());
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, Expand(c.err));
    EXPECT_EQ(result.exitCode, c.exitCode);
}

// Names such as "7_notebook_DS_P1", from the machine and the option letters.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // Test parameter names may hold only letters, digits and underscores, so every other character
    // becomes x. The leading index keeps names unique when a machine and its options repeat.
    std::string name = std::to_string(info.index) + "_" + info.param.machine;
    for (const auto& word : info.param.arguments) name += "_" + word;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = 'x';
    return name;
}

// Expands kCases into one test per entry.
INSTANTIATE_TEST_SUITE_P(Machines, PcidentRun, ::testing::ValuesIn(kCases), CaseName);

// A source that is not a regular file (a FIFO nobody writes to, a device) is no SMBIOS: the tool
// answers at once instead of waiting for a writer, and so does the program that runs it.
TEST(PcidentSources, AnythingButARegularFileIsNoSmbios) {
    TempDir dir;
    // A FIFO that nothing writes to, standing in for a source that would block a reader.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "tables");
    // Both the entry-point file and the table file inside the folder are FIFOs, so the folder read
    // as sysfs tables holds no regular file either.
    ASSERT_EQ(::mkfifo((dir / "tables/smbios_entry_point").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "tables/DMI").c_str(), 0600), 0);
    // The desktop tool's result with a source that does not exist is the baseline that each
    // unusable source must match.
    const auto withoutTables = [&] {
        ScopedEnv none("NVX_SMBIOS", (dir / "none.bin").string());
        return RunProgram("vidavari", {"-s", "-b"}, dir.path());
    }();
    for (const std::string& source :
         {(dir / "fifo").string(), (dir / "tables").string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(source);
        ScopedEnv smbios("NVX_SMBIOS", source);
        const auto result = RunProgram("pcident", {"-v"}, dir.path());
        // Each is treated as no SMBIOS at all: verbose mode reports no DMI and the exit code is 0.
        EXPECT_EQ(result.out, "No DMI found\n");
        EXPECT_EQ(result.exitCode, 0);
        const auto desktop = RunProgram("vidavari", {"-s", "-b"}, dir.path());
        EXPECT_EQ(desktop.out, withoutTables.out);
        EXPECT_EQ(desktop.exitCode, withoutTables.exitCode);
    }
}

TEST(PcidentOutputFile, ResultsGoToTheFileUsageToStandardOutput) {
    TempDir dir;
    ScopedEnv smbios("NVX_SMBIOS", dir.write("machine.bin", NotebookOfTheMaker().Dump()).string());

    // With a file named, results and verbose text go to the file, and standard output gets only
    // the "Open file" line. The exit code is unchanged.
    auto result = RunProgram("pcident", {"-v", "-d", "out.txt"}, dir.path());
    EXPECT_EQ(result.out, "Open file: out.txt\n");
    EXPECT_EQ(
        dir.read("out.txt"),
        "SMBIOS 2.1+ interface found\nQM system found\nMeridian PC found\nQM DMI structure 80h found.\n" +
            kLine + "Error Code:  0x2a\n");
    EXPECT_EQ(result.exitCode, 0x2A);

    // Old contents are overwritten, not appended to.
    dir.write("out.txt", "old contents");
    result = RunProgram("pcident", {"-DS", "-P1", "out.txt"}, dir.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.read("out.txt"), "12045\nQ\n");

    // The run ends at -h, before the file is opened.
    result = RunProgram("pcident", {"-h", "out.txt"}, dir.path());
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(dir.read("out.txt"), "12045\nQ\n");

    // A word after the file name: a usage error, and the file stays empty.
    dir.write("out.txt", "old contents");
    // The file is opened and emptied before the extra word causes the usage error, yet the exit
    // code is still 0.
    result = RunProgram("pcident", {"out.txt", "-v"}, dir.path());
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(dir.read("out.txt"), "");
    EXPECT_EQ(result.exitCode, 0);
    // With -v the reason appears in order: the "Open file" line, the message about too many
    // arguments, "Usage error", then the help text.
    result = RunProgram("pcident", {"-v", "out.txt", "more"}, dir.path());
    EXPECT_EQ(result.out, "Open file: out.txt\nToo many commmand line arguments\nUsage error\n" + kUsage);

    // A file in a folder that does not exist cannot be opened; verbose mode says so, and the run
    // ends with the help text and exit code 0.
    result = RunProgram("pcident", {"-v", "missing/out.txt"}, dir.path());
    EXPECT_EQ(result.out, "Open file: missing/out.txt\nFailed to open file\nUsage error\n" + kUsage);
    EXPECT_EQ(result.exitCode, 0);

    // A word that is exactly "-" names the output file.
    result = RunProgram("pcident", {"-"}, dir.path());
    EXPECT_EQ(result.out, "");
    // The identification line goes to a file literally named "-", and standard output stays empty.
    EXPECT_EQ(dir.read("-"), kLine);
}
