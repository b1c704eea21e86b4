#pragma once
// The compiled string table: every language block and the window font sizes, generated at build
// time from the language files in texts/.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nvxwin::detail {

struct TextResource {
    std::int32_t id;
    std::string_view text;  // UTF-8
};

extern const TextResource kTextResources[];  // sorted by id
extern const std::size_t kTextResourceCount;

}  // namespace nvxwin::detail
