// The option scanner and the numbers of -O, -o and -R.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nvx/smbios/testing/TableOf.h"
#include "nvx/test/MemoryStream.h"
#include "pcident/OptionParser.h"
#include "pcident/Output.h"
#include "pcident/Pcident.h"

using namespace pcident;
using nvx::test::MemoryStream;

namespace {

// Collects what one scan produced: the letters in order, the index where scanning stopped and
// anything written to standard error.
struct Scan {
    std::string options;  // letter, then "=argument" when one was taken, space-separated
    int index = 0;
    std::string errors;
};

// The program name is put in front so the test words start at argv[1], as in a real run; the argv
// pointers point into this local copy of the words, which lives until the scan is done.
Scan ScanWords(std::vector<std::string> words) {
    words.insert(words.begin(), "pcident");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    RunSettings settings;
    MemoryStream out, err;
    Output output(settings, out.get(), err.get());
    // The scanner gets the tool's own option string, so which letters are known and which need an
    // argument match a real run.
    OptionParser parser(static_cast<int>(argv.size()), argv.data(), kOptionString, output);
    Scan scan;
    // A '?' is recorded like any other letter, so the expected strings show both errors and a real
    // -? option.
    for (int c; (c = parser.Next()) != OptionParser::kEnd;) {
        if (!scan.options.empty())
            scan.options += ' ';
        scan.options += static_cast<char>(c);
        if (parser.Argument())
            scan.options += std::string("=") + parser.Argument();
    }
    // The index counts the program name as word 0: after {"-vd", "-Ds", "-P", "1"} all four words
    // are used, so it is 5.
    scan.index = parser.Index();
    scan.errors = err.str();
    return scan;
}

}  // namespace

// "--" is used up and ends the scan (index 2); a lone "-" ends it without being used (index 1);
// after -R the next word is its argument even when it looks like an option; "-?" gives '?' with no
// error because '?' is in the option string.
TEST(OptionParser, Scanning) {
    struct Case {
        std::vector<std::string> words;
        const char* options;
        int index;
        const char* errors;
    } cases[] = {
        {{"-vd", "-Ds", "-P", "1"}, "v d D=s P=1", 5, ""},
        {{"-vDS", "out.txt", "-v"}, "v D=S", 2, ""},
        {{"-P1>_nvxw.$$$"}, "P=1>_nvxw.$$$", 2, ""},
        {{"--", "-v"}, "", 2, ""},
        {{"-", "-v"}, "", 1, ""},
        {{"-x"}, "?", 2, "pcident: illegal option -- x\n"},
        {{"-v:"}, "v ?", 2, "pcident: illegal option -- :\n"},
        {{"-vR"}, "v ?", 2, "pcident: option requires an argument -- R\n"},
        {{"-R", "-v"}, "R=-v", 3, ""},
        {{"-?", "-h"}, "? h", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const Scan scan = ScanWords(c.words);
        EXPECT_EQ(scan.options, c.options);
        EXPECT_EQ(scan.index, c.index);
        EXPECT_EQ(scan.errors, c.errors);
    }
}

// "1ff" gives 0xFF because only the last two digits count; "12345" has five characters, and
// "0x123" has three digits after the prefix, so both are refused; "0x" alone gives 0.
TEST(ParseHexNumber, Rules) {
    const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
        {"1F", 0x1F},   {"1ff", 0xFF}, {"FFFF", 0xFF}, {"0x", 0},     {"0x2a", 0x2A},
        {"0X2A", 0x2A}, {"0", 0},      {"12345", {}},  {"", {}},      {"0x123", {}},
        {"g1", {}},     {"0xZZ", {}},  {"-1", {}},     {nullptr, {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseHexNumber(text), expected) << (text ? text : "(none)");
    }
}

// The expected -c codes follow one pattern: a desktop returns the family, a notebook 2 plus the
// family, and a missing table 4 plus the family.
TEST(Checkqm, CodesFollowTheOsFamily) {
    using nvx::smbios::testing::DesktopOfTheMaker;
    using nvx::smbios::testing::NotebookOfTheMaker;
    using nvx::smbios::testing::TableOf;
    struct Case {
        std::string dump;
        int family, expected;
    } cases[] = {
        {NotebookOfTheMaker().Dump(), 1, 3},
        {NotebookOfTheMaker().Dump(), 2, 4},
        {DesktopOfTheMaker().Dump(), 1, 1},
        {DesktopOfTheMaker().Dump(), 2, 2},
        {"no table", 1, 5},
        {"no table", 2, 6},
    };
    for (auto& c : cases) {
        TableOf t(c.dump);
        MemoryStream out, err;
        RunEnvironment environment{out.get(), err.get(), c.family, nullptr};
        // Writable arrays, because RunPcident takes char**.
        char program[] = "pcident", option[] = "-c";
        char* argv[] = {program, option, nullptr};
        EXPECT_EQ(RunPcident(2, argv, t.table, environment), c.expected) << c.family;
    }
}
