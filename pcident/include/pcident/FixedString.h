#pragma once
// The text buffer every firmware string is copied into: 256 bytes on the heap, at most 255
// characters and a terminating zero. Longer texts are cut, never overflowed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace pcident {

class FixedString {
public:
    static constexpr std::size_t kCapacity = 256;
    static constexpr std::size_t kMaxLength = kCapacity - 1;

    FixedString();
    explicit FixedString(std::string_view text);
    FixedString(const FixedString& other);
    FixedString& operator=(const FixedString& other);
    FixedString(FixedString&&) noexcept = default;
    FixedString& operator=(FixedString&&) noexcept = default;

    // Copies up to 255 characters and zero-fills the rest; no text changes nothing and fails.
    bool assign(std::optional<std::string_view> text);
    // Appends as many characters as fit.
    void append(std::string_view text);
    // a-z become A-Z; nothing else changes.
    void uppercase();
    // Position of the first occurrence of `text` (an empty text is found at 0).
    std::optional<std::size_t> find(std::string_view text) const;
    // First occurrence that starts at or after `position`.
    std::optional<std::size_t> findAfter(std::size_t position, std::string_view text) const;
    // The buffer becomes the one-character text `c`; 0 fails.
    bool setCharacter(char c);
    // The buffer becomes the decimal form of `n`.
    void setNumber(std::uint16_t n);

    const char* c_str() const { return buffer_.get(); }
    std::size_t length() const;
    std::string_view view() const { return {c_str(), length()}; }
    bool empty() const { return buffer_[0] == 0; }

private:
    std::unique_ptr<char[]> buffer_;
};

}  // namespace pcident
