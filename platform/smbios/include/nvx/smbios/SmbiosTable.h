#pragma once
// The firmware's SMBIOS structure table, found once through the "_SM_" entry point in the scan
// window, with a cursor over its structures. Every read stays within the bytes that the source
// supplied: a structure or string that runs past them counts as not there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "nvx/smbios/PhysicalMemory.h"

namespace nvx::smbios {

class SmbiosTable {
public:
    // Locates the table in `memory`; when that fails the table is absent and every query fails.
    explicit SmbiosTable(PhysicalMemory& memory);
    virtual ~SmbiosTable() = default;

    bool Present() const { return tableStart_.has_value(); }

    // Cursor on the first structure of `type`; false when there is none (or no table).
    bool FindStructure(std::uint8_t type);
    // Walks forward from the current structure to the next of `type`, within the structure count.
    bool NextStructure(std::uint8_t type);

    // Byte / little-endian word at `offset` from the current structure's start; 0 without one or
    // beyond the table bytes.
    std::uint8_t ByteAt(std::size_t offset) const;
    std::uint16_t WordAt(std::size_t offset) const;

    // String `number` of the current structure; none for 0, past the end of the set, or when the
    // string is not terminated within the table.
    std::optional<std::string_view> StringAt(std::uint8_t number) const;

    // Where StringAt(number) starts in Bytes(), for callers that step through a string set.
    std::optional<std::size_t> StringOffset(std::uint8_t number) const;
    // The zero-terminated text at `offset` of Bytes(); none when it is not terminated there.
    std::optional<std::string_view> TextAt(std::size_t offset) const;
    std::span<const std::uint8_t> Bytes() const { return table_; }

    std::uint16_t StructureCount() const { return structureCount_; }

private:
    bool Locate(PhysicalMemory& memory);
    bool IsWhole(std::size_t at) const;
    bool CurrentIsReadable() const;

    // Declaration order follows the firmware interface: cursor, table, count.
    std::uint16_t currentIndex_ = 0;
    std::optional<std::size_t> currentStructure_;
    std::optional<std::size_t> tableStart_;
    std::uint16_t structureCount_ = 0;
    smbios::Bytes table_;  // the table bytes as supplied (entry-point length plus one byte at most)
};

}  // namespace nvx::smbios
