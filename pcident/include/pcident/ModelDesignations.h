#pragma once
// The model-designation table: texts searched, in row order, in the upper-cased model string.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pcident {

struct ModelDesignation {
    std::string_view designation;      // upper case; the first row found anywhere in the model decides
    char platform[2];                  // "xx" stands for missing platform characters
    std::optional<std::uint8_t> pcId;  // fixed PC ID; none: read it from structure 0x80
};

std::span<const ModelDesignation> ModelDesignations();

}  // namespace pcident
