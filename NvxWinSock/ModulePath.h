#pragma once
#include <string>

namespace nvxsock {

// The full path of the file this code was loaded from (the module, or the program that links
// the code directly).
std::string ModulePath();

}  // namespace nvxsock
