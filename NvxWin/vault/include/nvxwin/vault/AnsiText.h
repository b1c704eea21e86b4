#pragma once
// Vault text is single-byte text in the Windows ANSI code page (1252); std::string holds its bytes.
#include <string>
#include <string_view>

#include "nvx/system/Latin1.h"

namespace nvxwin {

// Upper case as the ANSI code page has it: a-z and the accented small letters of code page 1252;
// every other byte stays.
std::string UCase(std::string_view text);

// Whether two texts are equal once upper-cased.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// UTF-8 <-> the Vault's single-byte text, where a user's text comes in or goes out.
using nvx::sys::FromLatin1;
using nvx::sys::ToLatin1;

}  // namespace nvxwin
