#pragma once
// The run settings that the command line sets: process-wide, all cleared at the start.
#include <cstdint>

#include "pcident/FixedString.h"

namespace pcident {

// Bits of the option-flag word.
enum OptionFlag : std::uint16_t {
    kDumpProduct = 0x0001,      // -Dp, -DP
    kDumpModel = 0x0002,        // -Dm, -DM
    kDumpSerial = 0x0004,       // -Ds
    kPlatformIdMode = 0x0008,   // -p
    kDumpBornOnLine = 0x0010,   // -Db
    kDumpBornOnLines = 0x0020,  // -DB
    kPlatformQuery = 0x0040,    // -P0, -P1, -P2
    kDumpServiceId = 0x0080,    // -DS
    kOemString = 0x0100,        // -O, -o with a valid number
    kDumpBiosVersion = 0x0200,  // -Dv
    kSku = 0x0400,              // -S
    kDivisionId = 0x0800,       // -I
    kCpuSpeed = 0x1000,         // -C
    kRecordExitCode = 0x2000,   // -K
    kAppendExitCode = 0x4000,   // -k
};

// Outcomes that travel in the exit-code byte.
inline constexpr std::uint8_t kUsageError = 0x81;
inline constexpr std::uint8_t kNotMakersMachine = 0x82;
inline constexpr std::uint8_t kNoSmbios = 0x83;

// OS families: 1 is Windows 95/98/Me, 2 the NT family (what Linux answers).
inline constexpr int kOsFamilyNt = 2;

struct RunSettings {
    std::uint16_t optionFlags = 0;
    bool verbose = false;
    bool silent = false;
    bool checkqm = false;
    bool dumpExitCode = false;
    bool pcIdForced = false;
    std::uint8_t forcedPcId = 0;
    bool stripTags = false;
    std::uint8_t oemNumber = 0;
    std::uint8_t querySelector = 0;
    FixedString registryPath;
    bool pnp = false;
    int osFamily = kOsFamilyNt;

    bool Has(std::uint16_t flag) const { return (optionFlags & flag) != 0; }
};

}  // namespace pcident
