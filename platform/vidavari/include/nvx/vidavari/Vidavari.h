#pragma once
// vidavari: the desktop identification tool. `-s` prints the serial-number line and ends with a
// code that identifies the machine; `-b` prints the BIOS-version line. See README.md.
#include <cstdint>
#include <cstdio>

#include "nvx/smbios/SmbiosTable.h"

namespace nvx::vidavari {

inline constexpr int kUnidentified = 255;

// 1 to 254 from the manufacturer and product name of the system structure; kUnidentified when
// the table or both names are missing.
int MachineCode(nvx::smbios::SmbiosTable& table);

// The exit code: MachineCode, or kUnidentified after a usage error.
int RunVidavari(int argc, char** argv, nvx::smbios::SmbiosTable& table, std::FILE* out, std::FILE* err);

}  // namespace nvx::vidavari
