/*
 * Turns a size text into a number by keeping its digits. A '.' or ',' counts as the decimal point
 * only with exactly two characters after it, so "1.234,56" gives 1234.56. Any other character
 * except a space gives 0.
 */
#include "nvxwin/usecases/TransferSize.h"

#include <cstdlib>

namespace nvxwin::usecases {

double SizeInKiB(const std::string& text) {
    std::string digits;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if ((c == '.' || c == ',') && text.size() - i == 3)
            digits += '.';  // the decimal separator comes before the last two digits
        else if (c != '.' && c != ',' && c != ' ')
            return 0;
    }
    return digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr);
}

}  // namespace nvxwin::usecases
