/*
 * Implements the 1-based find and cut helpers on string views, turning positions into zero-based
 * offsets and back.
 */
#include "TextPositions.h"

namespace nvxwin::text {
namespace {

Position Length(std::string_view text) {
    return static_cast<Position>(text.size());
}

}  // namespace

std::optional<Position> Find(std::string_view text, std::string_view what, Position start) {
    if (start < 1)
        return std::nullopt;
    // A start past the end is not an error: nothing can be found there, so 0. Example: finding "c"
    // in "abc" from 3 searches offset 2 and gives 3.
    if (start > Length(text))
        return 0;
    const auto at = text.find(what, static_cast<size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<Position>(at) + 1;
}

std::optional<std::string> Cut(std::string_view text, Position start, Position length) {
    if (start < 1 || length < 0)
        return std::nullopt;
    // Likewise a cut from past the end is empty; a length past the end is clamped by substr.
    if (start > Length(text))
        return std::string();
    return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

std::optional<std::string> CutToEnd(std::string_view text, Position start) {
    // The whole length as count always reaches the end, since the start is at least 1.
    return Cut(text, start, Length(text));
}

std::optional<std::string> Left(std::string_view text, Position length) {
    return Cut(text, 1, length);
}

std::string TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace nvxwin::text
