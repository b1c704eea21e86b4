/*
 * Routes the tool's text. Verbose and Report write to the current stream, which is standard output
 * until OpenFile points it at a file and CloseFile points it back. The usage text always goes to
 * standard output, and scanner errors always go to standard error. The destructor closes any file
 * still open.
 */
#include "pcident/Output.h"

#include <cstdarg>

namespace pcident {
namespace {

// The usage text goes out in two formatted writes; the first carries the version.
constexpr const char* kUsageFirst =
    "pcident.exe: 32 bits utility to identify the QM Meridian models.\n"
    "\n"
    "The PC ID will be reported as exit code (ERRORLEVEL) of 0 if the machine is\n"
    "not recognized. Only Meridians and Cascadia Notebooks are recognized.  All\n"
    "Quartzs will have the return code of 0xff.  QM Notebooks which do not have\n"
    "a PC ID assigned to them will return 0xfe\n"
    "\n"
    "Version %s built on Jun 25 2002 \n"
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
    "\t\tthe return code.  Must be less than 0xff (decimal 255)\n";

// This block is written with fputs rather than used as a format, so its text goes out unchanged.
constexpr const char* kUsageSecond =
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

}  // namespace

Output::Output(const RunSettings& settings, std::FILE* standardOutput, std::FILE* standardError)
    : settings_(settings),
      standardOutput_(standardOutput),
      standardError_(standardError),
      stream_(standardOutput) {}

Output::~Output() {
    CloseFile();
}

void Output::Verbose(const char* format, ...) {
    // Only the verbose flag is checked here. Silent mode suppresses verbose lines only because the
    // -s option clears verbose when it is applied.
    if (!settings_.verbose)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stream_, format, args);
    va_end(args);
}

void Output::Report(const char* format, ...) {
    // Report carries the normal results and is dropped in silent mode.
    if (settings_.silent)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stream_, format, args);
    va_end(args);
}

void Output::ExitCodeLine(std::uint8_t code) {
    // Written whatever the silent and verbose flags say, in hex, so code 254 prints as 0xfe.
    std::fprintf(stream_, "Error Code:  0x%x\n", code);
}

void Output::Usage(const char* version) {
    // Usage goes to standard output even while an output file is open. The first block takes the
    // version through its %s.
    std::fprintf(standardOutput_, kUsageFirst, version);
    std::fputs(kUsageSecond, standardOutput_);
    std::fflush(standardOutput_);
}

void Output::ScannerError(const char* program, const char* message, char option) {
    // Example: program "tool", message "illegal option" and option 'z' print "tool: illegal option
    // -- z".
    std::fprintf(standardError_, "%s: %s -- %c\n", program, message, option);
}

bool Output::OpenFile(const char* name) {
    // The new file is opened before the old one is closed, so a failed open leaves the current
    // stream as it was. Mode "w" empties an existing file.
    std::FILE* file = std::fopen(name, "w");
    if (!file)
        return false;
    CloseFile();
    file_ = file;
    stream_ = file;
    return true;
}

void Output::CloseFile() {
    if (!file_)
        return;
    // The stream is pointed back at standard output before the file is closed, so later writes do
    // not go to the closed file.
    if (stream_ == file_)
        stream_ = standardOutput_;
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace pcident
