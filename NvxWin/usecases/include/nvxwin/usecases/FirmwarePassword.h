#pragma once
// The BIOS administrator password crosses the Backend as UTF-8, like every text; the firmware
// takes Latin-1 (ANSI) bytes. This is the one conversion both front ends and the service go
// through, so a password with "ä" is the same password in the window and at the terminal.
#include <string>

namespace nvxwin::usecases {

// The firmware's bytes of `utf8`. Refusal{InvalidArgument} with a clear text when it holds a
// character outside Latin-1 (or is not UTF-8): such a password cannot be typed at the firmware.
std::string FirmwarePassword(const std::string& utf8);

}  // namespace nvxwin::usecases
