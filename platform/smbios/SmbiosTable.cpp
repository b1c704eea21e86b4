/*
 * Finds the SMBIOS structure table through the first "_SM_" anchor in a source's scan window,
 * copies its bytes once, and keeps a cursor over its structures. FindStructure must place the
 * cursor before NextStructure, ByteAt, WordAt or StringAt see a structure. Each step of a walk
 * goes through NextStructureOffset, so a structure that runs past the copied bytes ends the walk.
 */
#include "nvx/smbios/SmbiosTable.h"

#include <cstring>

#include "nvx/smbios/EntryPoint.h"

namespace nvx::smbios {

SmbiosTable::SmbiosTable(PhysicalMemory& memory) {
    if (!Locate(memory)) {
        structureCount_ = 0;
        table_.clear();
        tableStart_.reset();
    }
}

bool SmbiosTable::Locate(PhysicalMemory& memory) {
    const auto window = memory.ScanWindow();
    if (!window)
        return false;
    // Only the first anchor counts, even when it is then rejected.
    const auto at = FindAnchor(*window, kAnchor32);
    if (!at)
        return false;
    const auto ep = std::span<const std::uint8_t>(*window).subspan(*at);
    if (ep.size() < kEntryPoint32Length)
        return false;
    // Byte 0x05 is the entry point's own length. It must cover the 31-byte layout read below and
    // lie within the window, and those bytes must sum to 0 modulo 256.
    const std::size_t length = ep[0x05];
    if (length < kEntryPoint32Length || length > ep.size() || Checksum(ep.first(length)) != 0)
        return false;

    // These are little-endian fields of the 32-bit entry point: count at 0x1C, address at 0x18 and
    // length at 0x16. The top address byte is widened first, so the shift by 24 stays unsigned.
    structureCount_ = static_cast<std::uint16_t>(ep[0x1C] | ep[0x1D] << 8);
    const std::uint32_t address =
        ep[0x18] | ep[0x19] << 8 | ep[0x1A] << 16 | static_cast<std::uint32_t>(ep[0x1B]) << 24;
    const std::size_t tableLength = static_cast<std::size_t>(ep[0x16] | ep[0x17] << 8);
    // The view the firmware interface maps holds the stated length and one byte more.
    table_ = memory.Read(address, tableLength + 1);
    tableStart_ = 0;
    return true;
}

bool SmbiosTable::IsWhole(std::size_t at) const {
    // A structure whose header is broken, or whose string set runs past the bytes supplied, is
    // not there: nothing of it is read.
    return NextStructureOffset(table_, at).has_value();
}

bool SmbiosTable::CurrentIsReadable() const {
    return currentStructure_ && IsWhole(*currentStructure_);
}

bool SmbiosTable::FindStructure(std::uint8_t type) {
    if (!tableStart_)
        return false;
    // The index counts visited structures from 1, so NextStructure's bound against structureCount_
    // stops after that many: a count of 3 lets the walk reach structures 1, 2 and 3.
    currentIndex_ = 1;
    currentStructure_ = *tableStart_;
    if (!CurrentIsReadable()) {
        currentStructure_.reset();
        return false;
    }
    if (table_[*currentStructure_] == type)
        return true;
    return NextStructure(type);
}

bool SmbiosTable::NextStructure(std::uint8_t type) {
    if (!tableStart_ || !currentStructure_)
        return false;
    while (currentIndex_ < structureCount_) {
        const auto next = NextStructureOffset(table_, *currentStructure_);
        if (!next || !IsWhole(*next))
            return false;
        ++currentIndex_;
        currentStructure_ = *next;
        if (table_[*next] == type)
            return true;
    }
    return false;
}

std::uint8_t SmbiosTable::ByteAt(std::size_t offset) const {
    // The bound runs from the current structure's start to the end of the table bytes, not to its
    // formatted length, so a read can reach into the string set.
    if (!currentStructure_ || offset >= table_.size() - *currentStructure_)
        return 0;
    return table_[*currentStructure_ + offset];
}

std::uint16_t SmbiosTable::WordAt(std::size_t offset) const {
    if (!currentStructure_ || offset + 1 >= table_.size() - *currentStructure_)
        return 0;
    return static_cast<std::uint16_t>(ByteAt(offset) | ByteAt(offset + 1) << 8);
}

std::optional<std::size_t> SmbiosTable::StringOffset(std::uint8_t number) const {
    if (!tableStart_ || !CurrentIsReadable() || number == 0)
        return std::nullopt;
    // Strings begin right after the formatted area, whose length is byte 1. A zero byte where a
    // string would start ends the set: with "A\0B\0\0", number 2 gives B's offset and number 3
    // gives none.
    std::size_t at = *currentStructure_ + table_[*currentStructure_ + 1];
    for (std::uint8_t n = 1; n < number; ++n) {
        if (at >= table_.size() || table_[at] == 0)
            return std::nullopt;
        const auto text = TextAt(at);
        if (!text)
            return std::nullopt;
        at += text->size() + 1;
    }
    if (at >= table_.size() || table_[at] == 0 || !TextAt(at))
        return std::nullopt;
    return at;
}

std::optional<std::string_view> SmbiosTable::TextAt(std::size_t offset) const {
    if (offset >= table_.size())
        return std::nullopt;
    const auto* start = table_.data() + offset;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, 0, table_.size() - offset));
    if (!end)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));
}

std::optional<std::string_view> SmbiosTable::StringAt(std::uint8_t number) const {
    const auto at = StringOffset(number);
    if (!at)
        return std::nullopt;
    return TextAt(*at);
}

}  // namespace nvx::smbios
