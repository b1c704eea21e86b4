// Profile-string lookup over arbitrary bytes: the first line of the input names the section and
// key to ask for, the rest is the INI text.
#include <cstdint>
#include <string>

#include "nvx/system/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string query = input.substr(0, newline);
    const std::string text = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    const auto slash = query.find('/');
    const std::string section = query.substr(0, slash);
    const std::string key = slash == std::string::npos ? std::string() : query.substr(slash + 1);
    const auto value = nvx::sys::ProfileStringFromText(text, section, key, "default", 300);
    if (value.size() >= 300)
        __builtin_trap();
    return 0;
}
