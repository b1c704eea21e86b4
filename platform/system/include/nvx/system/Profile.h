#pragma once
// Private-profile (INI) reading with the Windows rules the program relies on.
#include <cstddef>
#include <string>

namespace nvx::sys {

// As GetPrivateProfileStringA: the value of `key` in `section` of the INI file `fileName`.
// Section and key compare without regard to case and surrounding blanks; the first matching
// section and the first matching key in it win; the value loses surrounding blanks and one pair
// of enclosing quotes. A missing file, section or key gives `defaultValue` (without trailing
// blanks). The answer holds at most bufferSize - 1 characters.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName,
                                    std::size_t bufferSize = 300);

// The same rules applied to INI text already in memory.
std::string ProfileStringFromText(const std::string& text, const std::string& section, const std::string& key,
                                  const std::string& defaultValue, std::size_t bufferSize = 300);

// The same line rules, but sections play no part: the first line of `key` in the whole text wins,
// whatever section it stands in (how the program reads its network settings).
std::string ProfileKeyFromText(const std::string& text, const std::string& key,
                               const std::string& defaultValue, std::size_t bufferSize = 300);

}  // namespace nvx::sys
