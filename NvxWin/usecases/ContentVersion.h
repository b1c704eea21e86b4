#pragma once
// The version of what a client read: a SHA-256 of the bytes, in hex. A save that names another
// version is refused, so a writer never undoes a change it has not seen.
#include <string>
#include <string_view>

namespace nvxwin::usecases {

std::string ContentVersion(std::string_view bytes);

// Refusal{Changed} unless `current` is the `expected` version the client read; the refusal's
// text is the text `refusalText` in the caller's language.
void RequireVersion(const std::string& current, const std::string& expected, long refusalText);

}  // namespace nvxwin::usecases
