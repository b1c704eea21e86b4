#pragma once
// What a user is told before a long download over dial-up.
#include <string>

namespace nvxwin {

// Before a package download over dial-up: the estimated times, then "Do you want to proceed?".
std::string DialUpDownloadWarning();

}  // namespace nvxwin
