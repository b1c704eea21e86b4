#pragma once
// Entry point and structure layout facts shared by every reader of SMBIOS bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "nvx/smbios/PhysicalMemory.h"

namespace nvx::smbios {

inline constexpr std::string_view kAnchor32 = "_SM_";
inline constexpr std::string_view kAnchor64 = "_SM3_";
inline constexpr std::size_t kEntryPoint32Length = 0x1F;
inline constexpr std::size_t kEntryPoint64Length = 0x18;
inline constexpr std::uint8_t kEndOfTableType = 127;

// First 16-byte paragraph of `window` (below kScanWindowSize) that begins with `anchor`.
std::optional<std::size_t> FindAnchor(std::span<const std::uint8_t> window, std::string_view anchor);

// 8-bit sum of `bytes`; an entry point is valid when the sum over its length is 0.
std::uint8_t Checksum(std::span<const std::uint8_t> bytes);

// Offset of the structure that follows the one starting at `at`: past the formatted area (its
// length is byte 1) and the string set, which ends with two zero bytes. Nothing when the header or
// the string set runs past the end of `table`, or when the formatted length is below the 4-byte
// header (a broken table: nothing after it can be trusted).
std::optional<std::size_t> NextStructureOffset(std::span<const std::uint8_t> table, std::size_t at);

// What a walk of a table finds: how many structures, up to and including the end-of-table
// structure (type 127), lie wholly within the bytes; how many bytes they take; the largest one.
struct TableExtent {
    std::uint16_t count = 0;
    std::uint16_t length = 0;
    std::uint16_t largest = 0;
};
TableExtent MeasureTable(std::span<const std::uint8_t> table);

// A 32-bit ("_SM_", 31 bytes) entry point for a table of `extent` at `tableAddress`, with valid
// checksums.
Bytes MakeEntryPoint32(std::uint8_t major, std::uint8_t minor, std::uint32_t tableAddress,
                       const TableExtent& extent);

// When the firmware offers only a 64-bit entry point in `memory`'s scan window, the same table
// presented through an equivalent 32-bit entry point (a MemoryImage whose description says so);
// otherwise `memory` itself.
std::unique_ptr<PhysicalMemory> WithEntryPoint32(std::unique_ptr<PhysicalMemory> memory);

}  // namespace nvx::smbios
