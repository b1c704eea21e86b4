#pragma once
// Times in a catalog: UTC written as "2027-01-31T12:00:00Z" (ISO 8601, seconds, the "Z" zone only),
// so that every desk writes them alike and every engine reads them alike.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nvx::synapse {

// Seconds since 1970-01-01T00:00:00Z; nullopt for any other layout or an impossible date.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);

std::string FormatUtcTime(std::int64_t seconds);

}  // namespace nvx::synapse
