#pragma once
// Finding and cutting text by 1-based character positions, the way the Vault files' editors
// count: a position of 0 means "not found", and a start below 1 or a negative length is an
// invalid request (nullopt) that the caller skips instead of guessing a value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nvxwin::text {

using Position = std::int64_t;

// The position of the first `what` in `text` at or after `start`; 0 when there is none (also
// when `start` lies past the end). nullopt when `start` is below 1.
std::optional<Position> Find(std::string_view text, std::string_view what, Position start);

// `length` characters of `text` from `start`, fewer when the text ends sooner. nullopt when
// `start` is below 1 or `length` below 0.
std::optional<std::string> Cut(std::string_view text, Position start, Position length);

// Everything of `text` from `start` on; nullopt when `start` is below 1.
std::optional<std::string> CutToEnd(std::string_view text, Position start);

// The first `length` characters (all when the text is shorter); nullopt for a negative length.
std::optional<std::string> Left(std::string_view text, Position length);

// The text without spaces at either end (only the space character; tabs and line ends stay).
std::string TrimSpaces(std::string_view text);

}  // namespace nvxwin::text
