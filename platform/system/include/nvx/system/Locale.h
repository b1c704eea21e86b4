#pragma once
// The user's locale as a Windows locale id (GetUserDefaultLCID).
#include <cstdint>
#include <string>

namespace nvx::sys {

// The locale id of LC_ALL, else LC_MESSAGES, else LANG ("fr_FR.UTF-8" gives 1036, "zh_HK" 3076,
// "zh_TW" 1028, "zh_SG" 4100, "zh_CN" 2052). C, POSIX, empty or unknown give 1033.
std::uint32_t UserDefaultLCID();

// The mapping itself, for a locale name such as "de_AT.UTF-8@euro" or "de".
std::uint32_t LocaleNameToLCID(const std::string& localeName);

}  // namespace nvx::sys
