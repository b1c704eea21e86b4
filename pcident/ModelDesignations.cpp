// The maker's model numbers. This table is data: change a number here and nowhere else.
// Rows 1 to 4 begin with a space, rows 5 and 6 do not; row order decides between overlaps.
#include "pcident/ModelDesignations.h"

namespace pcident {

namespace {

constexpr ModelDesignation kRows[] = {
    {" 8500", {'A', 'A'}, std::nullopt},  // Meridian 8500
    {" 8700", {'A', 'A'}, std::nullopt},  // Meridian 8700
    {" 3100", {'C', 'A'}, 0x01},          // Cascadia 3100
    {" 750", {'A', 'B'}, std::nullopt},   // Meridian 750
    {"6400", {'x', 'x'}, std::nullopt},   // Meridian 6400 line
    {"6600", {'x', 'x'}, std::nullopt},   // Meridian 6600 line
    {"TRELLIS", {'B', 'A'}, 0x0A},        // Trellis platform
};

}  // namespace

std::span<const ModelDesignation> ModelDesignations() {
    return kRows;
}

}  // namespace pcident
