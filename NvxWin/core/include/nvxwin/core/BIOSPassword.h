#pragma once
// The BIOS administrator password before an off-line flash on the maker's notebooks: whether one
// is set (so the user must be asked), and the firmware's check of the answer.
#include <string>

namespace nvxwin {

// True when a BIOS administrator password is set; false without one or without the
// system-support library.
bool BIOSPasswordSet();

// True when the firmware accepts `password` (trimmed; empty when none is set). False when it is
// refused or the system-support library is missing: the update must not go on (text 1735).
// The password's bytes are wiped before this returns.
bool BIOSPasswordAccepted(std::string password);

}  // namespace nvxwin
