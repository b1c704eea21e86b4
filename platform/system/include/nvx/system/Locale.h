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

// The locale id of the user's number format: LC_ALL, else LC_NUMERIC, else LANG.
std::uint32_t UserNumberLCID();

// Decimal and thousands separators of a locale id, as Windows sets them by default (English,
// Japanese, Chinese "." and ","; German, Italian, Spanish, Portuguese "," and "."; French "," and
// a space; Swiss "." and "'"). The thousands separator is plain ASCII so the text survives any
// single-byte display.
struct NumberSeparators {
    char decimal;
    char thousands;
};
NumberSeparators NumberSeparatorsFor(std::uint32_t lcid);

// `value` rounded to `decimals` places with grouped thousands: the format "#,##0.00" for two
// decimals. The separators are those of `lcid`, by default the user's number format.
std::string FormatGroupedNumber(double value, int decimals);
std::string FormatGroupedNumber(double value, int decimals, std::uint32_t lcid);

}  // namespace nvx::sys
