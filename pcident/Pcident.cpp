/*
 * Runs the tool from a command line against an SMBIOS table and returns its exit code. Run scans
 * the options into RunSettings and opens an output file if one is named. It then classifies the
 * machine through ModelQueries. Finally it turns the outcome into an exit code, mapped to checkqm
 * codes or encoded as a platform ID, which can then be written to the registry. The values
 * kUsageError, kNotMakersMachine and kNoSmbios travel as special outcomes until FinishWithCode
 * replaces them.
 */
#include "pcident/Pcident.h"

#include <cstring>
#include <string_view>

#include "nvx/system/Hex.h"
#include "pcident/ModelQueries.h"
#include "pcident/OptionParser.h"
#include "pcident/Output.h"

namespace pcident {
namespace {

// Only p and m accept either case. s and S, and b and B, select different items, and any other
// letter is a usage error.
std::optional<std::uint16_t> DumpFlag(char item) {
    switch (item) {
        case 'p':
        case 'P':
            return kDumpProduct;
        case 'm':
        case 'M':
            return kDumpModel;
        case 's':
            return kDumpSerial;
        case 'b':
            return kDumpBornOnLine;
        case 'B':
            return kDumpBornOnLines;
        case 'S':
            return kDumpServiceId;
        case 'v':
            return kDumpBiosVersion;
        default:
            return std::nullopt;
    }
}

class Run {
public:
    Run(SmbiosTable& table, const RunEnvironment& environment)
        : environment_(environment),
          output_(settings_, environment.standardOutput, environment.standardError),
          queries_(table, settings_, output_),
          table_(table) {}

    int Main(int argc, char** argv) {
        if (const auto outcome = ScanCommandLine(argc, argv))
            return FinishWithCode(*outcome);
        settings_.osFamily = environment_.osFamily;
        return FinishWithCode(Identify());
    }

private:
    // Applies the options in order; an outcome when the run ends during the scan.
    std::optional<std::uint8_t> ScanCommandLine(int argc, char** argv) {
        OptionParser parser(argc, argv, kOptionString, output_);
        for (int c; (c = parser.Next()) != OptionParser::kEnd;) {
            if (!Apply(static_cast<char>(c), parser.Argument()))
                return kUsageError;
        }
        // The first argument after the options names the output file. A second one is a usage
        // error, and output is moved back to standard output before that is reported.
        for (int i = parser.Index(); i < argc; ++i) {
            if (i == parser.Index()) {
                output_.Verbose("Open file: %s\n", argv[i]);
                if (!output_.OpenFile(argv[i])) {
                    output_.Verbose("Failed to open file\n");
                    return kUsageError;
                }
            } else {
                output_.UseStandardOutput();
                output_.Verbose("Too many commmand line arguments\n");
                return kUsageError;
            }
        }
        return std::nullopt;
    }

    // False for a usage error.
    bool Apply(char option, const char* argument) {
        switch (option) {
            case 'v':
            case 'V':
                // Options apply in order: -s followed by -v stays silent, while -v followed by -s
                // clears verbose.
                if (!settings_.silent)
                    settings_.verbose = true;
                return true;
            case 's':
                settings_.silent = true;
                settings_.verbose = false;
                return true;
            case 'c':
                settings_.checkqm = true;
                return true;
            case 'd':
                settings_.dumpExitCode = true;
                return true;
            case 'p':
                settings_.optionFlags |= kPlatformIdMode;
                return true;
            case 'P':
                if (argument[0] < '0' || argument[0] > '2')
                    return false;
                settings_.querySelector = static_cast<std::uint8_t>(argument[0] - '0');
                settings_.optionFlags |= kPlatformQuery;
                return true;
            case 'D':
                if (const auto flag = DumpFlag(argument[0])) {
                    settings_.optionFlags |= *flag;
                    return true;
                }
                return false;
            case 'O':
            case 'o':
                // A hex number that fails to parse is ignored without a usage error, as it is for
                // -R. The -o form also strips tags.
                if (const auto number = ParseHexNumber(argument)) {
                    settings_.oemNumber = *number;
                    settings_.optionFlags |= kOemString;
                    if (option == 'o')
                        settings_.stripTags = true;
                }
                return true;
            case 'S':
                settings_.optionFlags |= kSku;
                return true;
            case 'I':
                settings_.optionFlags |= kDivisionId;
                return true;
            case 'C':
                settings_.optionFlags |= kCpuSpeed;
                return true;
            case 'R':
                if (const auto number = ParseHexNumber(argument)) {
                    settings_.pcIdForced = true;
                    settings_.forcedPcId = *number;
                }
                return true;
            case 'K':
            case 'k':
                // -K and -k both store the path. The flag chosen decides whether the old value is
                // replaced or appended to.
                settings_.registryPath.assign(std::string_view(argument));
                settings_.optionFlags |= option == 'K' ? kRecordExitCode : kAppendExitCode;
                return true;
            case 'F':
                settings_.pnp = true;
                return true;
            default:
                return false;  // -h, -H, -? and scanner errors
        }
    }

    std::uint8_t Identify() {
        // Structure type 0, BIOS information, must exist before any identification is tried.
        if (!table_.FindStructure(0))
            return kNoSmbios;
        output_.Verbose("SMBIOS 2.1+ interface found\n");
        if (!queries_.IsMakersSystem()) {
            output_.Verbose("This is not a QM system\n");
            return kNotMakersMachine;
        }
        output_.Verbose("QM system found\n");
        // Offset 6 of the system structure gives the string used for designation matching and for
        // the -Dm dump. Without it the outcome is 0.
        const auto model = queries_.StructureString(1, 6);
        if (!model) {
            output_.Verbose("Model not found\n");
            return 0;
        }
        // -I and -C answer before any notebook check and return their own values as the outcome.
        if (settings_.Has(kDivisionId)) {
            const char division = queries_.DivisionId();
            if (division != 0)
                output_.Report("%c\n", division);
            // The outcome is the division character's code, or 0 when there is none.
            return static_cast<std::uint8_t>(division);
        }
        if (settings_.Has(kCpuSpeed)) {
            const auto speed = queries_.CpuSpeed();
            if (!speed)
                return 0;
            output_.Report("%s\n", speed->text.c_str());
            return speed->code;
        }
        if (queries_.IsNotebook())
            return IdentifyNotebook(*model);
        if (queries_.IsQuartzDesktop()) {
            // %2x pads to width 2, so 0xFF prints as 0xff.
            output_.Report("0x%2x  QM Quartz\n", 0xFF);
            return 0xFF;
        }
        output_.Report("0x0%1x  UnKnown QM machine\n", 0);
        return 0;
    }

    std::uint8_t IdentifyNotebook(const FixedString& model) {
        if (queries_.IsCascadiaNotebook()) {
            output_.Verbose("Cascadia Notebook PC Found\n");
        } else if (queries_.IsMeridian()) {
            output_.Verbose("Meridian PC found\n");
        } else {
            output_.Verbose("QM Notebook PC found\n");
        }
        const PcIdResult id = queries_.ComputePcId(model);
        if (id.pcId == 0) {
            output_.Verbose("Unknown Notebook found\n");
            // An unidentified notebook ends as kNoSmbios, which FinishWithCode reports as missing
            // DMI.
            return kNoSmbios;
        }
        const char platform[] = {id.platform.first, id.platform.second, 0};
        const std::uint16_t flags = settings_.optionFlags;
        // With no options, or with only -p, one summary line is printed. Any dump or query option
        // prints the selected items instead.
        if (flags == 0 || flags == kPlatformIdMode) {
            // IDs up to 15 get a leading zero written out: 14 prints as 0x0e, while 254 prints as
            // 0xfe.
            if (id.pcId <= 15) {
                output_.Report("0x0%1x  %c  %s  %s\n", id.pcId, 'M', platform, model.c_str());
            } else {
                output_.Report("0x%2x  %c  %s  %s\n", id.pcId, 'M', platform, model.c_str());
            }
            return id.pcId;
        }
        const auto report = [this](const std::optional<FixedString>& item) {
            if (item)
                output_.Report("%s\n", item->c_str());
        };
        // Items print in this fixed order, whatever order the options came in.
        if (settings_.Has(kDumpModel))
            report(model);
        if (settings_.Has(kDumpSerial))
            report(queries_.StructureString(1, 7));
        if (settings_.Has(kDumpProduct))
            report(queries_.StructureString(1, 5));
        // The service ID takes precedence over the multi-line born-on date, which takes precedence
        // over the single-line one, so only one of them is printed.
        if (settings_.Has(kDumpServiceId)) {
            report(queries_.BornOnOrServiceId(BornOnMode::ServiceId));
        } else if (settings_.Has(kDumpBornOnLines)) {
            report(queries_.BornOnOrServiceId(BornOnMode::DateLines));
        } else if (settings_.Has(kDumpBornOnLine)) {
            report(queries_.BornOnOrServiceId(BornOnMode::DateLine));
        }
        if (settings_.Has(kOemString))
            report(queries_.OemString(settings_.oemNumber));
        if (settings_.Has(kSku))
            report(queries_.BuildSku());
        // A platform query's result becomes the outcome, and the BIOS version dump after it is
        // skipped.
        if (settings_.Has(kPlatformQuery)) {
            const QueryResult query = queries_.PlatformQuery(settings_.querySelector);
            if (query.result != 0)
                output_.Report("%s\n", query.text.c_str());
            return query.result;
        }
        if (settings_.Has(kDumpBiosVersion))
            report(queries_.StructureString(0, 5));
        return id.pcId;
    }

    int FinishWithCode(std::uint8_t outcome) {
        // In checkqm mode the outcome is mapped first, and none of the cases below apply, usage
        // text included.
        if (settings_.checkqm)
            return ExitWithCode(CheckqmCode(outcome));
        switch (outcome) {
            case kUsageError:
                output_.Verbose("Usage error\n");
                // A usage error prints the usage text and still exits with 0.
                output_.Usage(kVersion);
                return ExitWithCode(0);
            case kNotMakersMachine:
                output_.Verbose("Not a QM machine\n");
                return ExitWithCode(0);
            case kNoSmbios:
                output_.Verbose("No DMI found\n");
                return ExitWithCode(0);
            default:
                if (settings_.Has(kPlatformIdMode))
                    return ExitWithCode(queries_.EncodePlatformId(outcome));
                return ExitWithCode(outcome);
        }
    }

    // The exit codes of the older checkqm tool.
    std::uint8_t CheckqmCode(std::uint8_t outcome) {
        const int family = settings_.osFamily;
        switch (outcome) {
            case kUsageError:
                return 8;
            case kNotMakersMachine:
                return 0;
            case kNoSmbios:
                // Example with OS family 1: no SMBIOS gives 5, a notebook gives 3, and another
                // system of the maker gives 1.
                return static_cast<std::uint8_t>(family + 4);
            case 0:
                return 0;
            default:
                if (queries_.IsNotebook())
                    return static_cast<std::uint8_t>(family + 2);
                if (queries_.IsMakersSystem())
                    return static_cast<std::uint8_t>(family);
                return 0;
        }
    }

    int ExitWithCode(std::uint8_t code) {
        // The code line goes into the output file, if one is open, before that file is closed.
        if (settings_.dumpExitCode)
            output_.ExitCodeLine(code);
        if (output_.WritingToFile())
            output_.CloseFile();
        // The registry is written only when the environment supplies a writer.
        if (settings_.Has(kRecordExitCode | kAppendExitCode) && environment_.registry) {
            RecordExitCode(code, settings_, *environment_.registry);
        }
        std::fflush(environment_.standardOutput);
        return code;
    }

    const RunEnvironment& environment_;
    // Declared before output_ and queries_, which are built from it, so it is constructed first.
    // Moving it below them would hand them an object not yet constructed.
    RunSettings settings_;
    Output output_;
    ModelQueries queries_;
    SmbiosTable& table_;
};

}  // namespace

std::optional<std::uint8_t> ParseHexNumber(const char* text) {
    std::string_view digits(text ? text : "");
    // At most four characters are accepted, the 0x prefix included. "0x2a" gives 42, "1ff" gives
    // 0x1ff and keeps 0xff, and "0x1ff" is rejected.
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.empty())
        return 0;  // a bare "0x" has always meant 0
    const auto value = nvx::sys::ParseHex<unsigned>(digits);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);  // the low byte, as the option has always taken it
}

int RunPcident(int argc, char** argv, SmbiosTable& table, const RunEnvironment& environment) {
    Run run(table, environment);
    return run.Main(argc, argv);
}

}  // namespace pcident
