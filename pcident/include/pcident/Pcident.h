#pragma once
// One run of the tool: scan the command line, identify the machine, write the results and return
// the exit code (the process exit code of `pcident`).
#include <cstdio>

#include "nvx/smbios/SmbiosTable.h"
#include "pcident/ExitCodeRecord.h"
#include "pcident/RunSettings.h"

namespace pcident {

// The table walk is the platform's; the identification tool reads through it.
using nvx::smbios::SmbiosTable;

inline constexpr const char* kVersion = "1.14";
inline constexpr const char* kOptionString = "FK:k:P:phHvVICcSsdD:R:?O:o:";

struct RunEnvironment {
    std::FILE* standardOutput = stdout;
    std::FILE* standardError = stderr;
    int osFamily = kOsFamilyNt;          // Linux answers as the NT family
    RegistryWriter* registry = nullptr;  // where -K and -k record; none: nothing recorded
};

// The exit code, 0 to 255.
int RunPcident(int argc, char** argv, SmbiosTable& table, const RunEnvironment& environment);

// A number of -O, -o and -R: 1 to 4 hexadecimal characters, or "0x" and up to two more; only the
// last two digits count. None when the text breaks these rules.
std::optional<std::uint8_t> ParseHexNumber(const char* text);

}  // namespace pcident
