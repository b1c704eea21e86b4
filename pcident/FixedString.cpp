/*
 * Keeps text in a zero-initialised heap buffer of kCapacity bytes and holds at most kMaxLength
 * characters. Copying duplicates the whole buffer. Assigning clears the buffer before copying in,
 * so no tail of older, longer text survives. The other methods (length, append, uppercase and the
 * find helpers) work up to the first zero byte.
 */
#include "pcident/FixedString.h"

#include <cstdio>
#include <cstring>

namespace pcident {

FixedString::FixedString() : buffer_(new char[kCapacity]()) {}

FixedString::FixedString(std::string_view text) : FixedString() {
    assign(text);
}

FixedString::FixedString(const FixedString& other) : FixedString() {
    std::memcpy(buffer_.get(), other.buffer_.get(), kCapacity);
}

FixedString& FixedString::operator=(const FixedString& other) {
    if (this != &other)
        std::memcpy(buffer_.get(), other.buffer_.get(), kCapacity);
    return *this;
}

bool FixedString::assign(std::optional<std::string_view> text) {
    if (!text)
        return false;
    // Text that is too long is cut to kMaxLength characters rather than rejected. An empty
    // optional leaves the old contents in place and returns false.
    const std::size_t n = std::min(text->size(), kMaxLength);
    std::memset(buffer_.get(), 0, kCapacity);
    std::memcpy(buffer_.get(), text->data(), n);
    return true;
}

std::size_t FixedString::length() const {
    return ::strnlen(buffer_.get(), kMaxLength);
}

void FixedString::append(std::string_view text) {
    const std::size_t used = length();
    // Only what fits is appended. With 5 characters used, the room is kMaxLength minus 5, and the
    // rest of text is dropped.
    const std::size_t n = std::min(text.size(), kMaxLength - used);
    std::memcpy(buffer_.get() + used, text.data(), n);
    buffer_[used + n] = 0;
}

void FixedString::uppercase() {
    for (char* p = buffer_.get(); *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
}

std::optional<std::size_t> FixedString::find(std::string_view text) const {
    return findAfter(0, text);
}

std::optional<std::size_t> FixedString::findAfter(std::size_t position, std::string_view text) const {
    const auto found = view().find(text, position);
    if (found == std::string_view::npos)
        return std::nullopt;
    return found;
}

bool FixedString::setCharacter(char c) {
    // A zero character is refused, since it would read back as an empty string.
    if (c == 0)
        return false;
    const char text[] = {c};
    return assign(std::string_view(text, 1));
}

void FixedString::setNumber(std::uint16_t n) {
    char text[8];
    const int written = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(n));
    assign(std::string_view(text, static_cast<std::size_t>(written)));
}

}  // namespace pcident
