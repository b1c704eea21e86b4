/*
 * Orders version strings as -1, 0 or 1. Runs of digits are compared as whole numbers and all other
 * characters one at a time, without regard to case. When one string is a prefix of the other, the
 * shorter one sorts first.
 */
#include "nvx/synapse/VersionOrder.h"

#include <cctype>

namespace nvx::synapse {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits without its leading zeros.
std::string_view NumberAt(std::string_view text, std::size_t& i) {
    // Moves i past the digit run. A run of only zeros keeps a single "0".
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    std::string_view run = text.substr(start, i - start);
    while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
    return run;
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = NumberAt(a, i), y = NumberAt(b, j);
            // With leading zeros gone, the longer run is the larger number, and runs of equal
            // length compare as text. This works for any length without overflow: "1.10" is above
            // "1.9", and "007" equals "7".
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            continue;
        }
        // A digit against a non-digit compares as plain characters, so "1.0" sorts before "10"
        // because '.' is below '0'.
        const int x = std::tolower(static_cast<unsigned char>(a[i++]));
        const int y = std::tolower(static_cast<unsigned char>(b[j++]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // For example, "1.2" against "1.2a" gives -1.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace nvx::synapse
