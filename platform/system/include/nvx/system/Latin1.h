#pragma once
// UTF-8 <-> Latin-1, where a user's text meets the single-byte text of the Vault, the hives and
// the firmware.
#include <string>
#include <string_view>

namespace nvx::sys {

// Fails (false, `latin1` untouched) on a character beyond Latin-1 or on broken UTF-8.
bool ToLatin1(std::string_view utf8, std::string& latin1);
std::string FromLatin1(std::string_view latin1);

}  // namespace nvx::sys
