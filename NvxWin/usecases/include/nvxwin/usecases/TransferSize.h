#pragma once
// The engine's size text: KiB with two decimals and digit grouping ("1,234.56"), as a number of
// KiB for a transfer rate; 0 when it is not a number.
#include <string>

namespace nvxwin::usecases {

double SizeInKiB(const std::string& text);

}  // namespace nvxwin::usecases
