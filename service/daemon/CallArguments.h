#pragma once
// The checks of the calls' arguments, on the bus's thread, before anything is queued: a value
// that breaks a rule gives Error.InvalidArgument with the reason, and nothing happens.
#include <sdbus-c++/sdbus-c++.h>
#include <map>
#include <string>

#include "Service.h"

namespace nvxd {

// sdbus::Error named ...Error.InvalidArgument.
sdbus::Error InvalidArgument(const std::string& text);

// The caller of the call being served, with its options ("interactive", "language").
Caller CallerOf(const sdbus::IObject& object, const std::map<std::string, sdbus::Variant>& options);

// Keys all among `allowed`, values within `maxLength` bytes of UTF-8 (D-Bus has checked the
// encoding); at most `allowed.size()` of them.
void CheckFields(const std::map<std::string, std::string>& fields, std::initializer_list<const char*> allowed,
                 size_t maxLength, const char* what);

// A version as the reads give them: 64 hex digits.
void CheckVersion(const std::string& version);

// A BIOS password as the firmware can take it: at most 256 bytes, only Latin-1 characters.
void CheckBIOSPassword(const std::string& password);

// Text for the bus: valid UTF-8 kept, anything else read as Latin-1.
std::string BusText(const std::string& text);

}  // namespace nvxd
