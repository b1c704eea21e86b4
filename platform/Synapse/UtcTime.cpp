/*
 * Converts between seconds since the Unix epoch and the strict UTC form "YYYY-MM-DDTHH:MM:SSZ".
 * Parsing checks the exact layout, digits, calendar ranges and leap years before timegm, so any
 * text that passes names a real instant from 1970 onwards. Formatting writes the same layout from
 * gmtime_r.
 */
#include "nvx/synapse/UtcTime.h"

#include <ctime>

namespace nvx::synapse {
namespace {

// The number of `width` digits at `text[at]`; -1 when a character there is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
    // There is no bounds check: the caller must ensure that at+width fits, which ParseUtcTime does
    // by first requiring exactly 20 characters.
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool IsLeapYear(int year) {
    // 2024 and 2000 are leap years, while 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be between 1 and 12. In ParseUtcTime the month tests come before this
    // call, and short-circuiting keeps bad months out of the table.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::int64_t> ParseUtcTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    // Second 60 is refused, as is "2023-02-29", because 2023 has 28 days in February. Any -1 from
    // a non-digit is caught by the lower bounds.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm treats the fields as UTC, so "1970-01-02T00:00:00Z" gives 86400.
    return static_cast<std::int64_t>(::timegm(&fields));
}

std::string FormatUtcTime(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    ::gmtime_r(&time, &fields);
    char text[32];
    // The output is always 20 characters plus the terminator for four-digit years, within the
    // 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

}  // namespace nvx::synapse
