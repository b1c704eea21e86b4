/*
 * Finds, checks and builds the entry point and structure table of SMBIOS data held in a
 * PhysicalMemory source. FindAnchor locates an anchor on 16-byte steps within the scan window,
 * Checksum sums bytes modulo 256, and NextStructureOffset and MeasureTable walk the structures.
 * WithEntryPoint32 uses all of these to wrap a source that has only a valid 64-bit entry point. It
 * reads and measures the table and returns a MemoryImage whose window holds a built 32-bit entry
 * point; any other source comes back unchanged.
 */
#include "nvx/smbios/EntryPoint.h"

#include <algorithm>
#include <cstring>

namespace nvx::smbios {

std::optional<std::size_t> FindAnchor(std::span<const std::uint8_t> window, std::string_view anchor) {
    const std::size_t end = std::min(window.size(), kScanWindowSize);
    // Anchors are tried only at multiples of 16 within the first kScanWindowSize bytes. The second
    // test stops before a compare could run past the window's end.
    for (std::size_t at = 0; at < end && anchor.size() <= window.size() - at; at += 16) {
        if (std::memcmp(window.data() + at, anchor.data(), anchor.size()) == 0)
            return at;
    }
    return std::nullopt;
}

std::uint8_t Checksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    // Wraps modulo 256. A valid structure sums to zero, which is why the builder below stores
    // negated sums.
    for (const auto byte : bytes) sum = static_cast<std::uint8_t>(sum + byte);
    return sum;
}

std::optional<std::size_t> NextStructureOffset(std::span<const std::uint8_t> table, std::size_t at) {
    if (at >= table.size() || table.size() - at < 2)
        return std::nullopt;
    // Byte at+1 is the formatted length, and the strings after it end at the first pair of zeros.
    // A structure [type, 4, x, x, 0, 0] at 0 therefore gives 6. A length under 4, or no
    // terminator, gives nothing.
    const std::size_t length = table[at + 1];
    if (length < 4)
        return std::nullopt;
    for (std::size_t p = at + length; p + 1 < table.size(); ++p) {
        if (table[p] == 0 && table[p + 1] == 0)
            return p + 2;
    }
    return std::nullopt;
}

TableExtent MeasureTable(std::span<const std::uint8_t> table) {
    TableExtent extent;
    std::size_t at = 0;
    while (extent.count < 0xFFFF) {
        const auto next = NextStructureOffset(table, at);
        // An offset past 0xFFFF cannot fit the 16-bit length, so the table is cut at the last
        // structure that fits.
        if (!next || *next > 0xFFFF)
            break;
        ++extent.count;
        extent.length = static_cast<std::uint16_t>(*next);
        extent.largest = std::max<std::uint16_t>(extent.largest, static_cast<std::uint16_t>(*next - at));
        // The end-of-table structure is counted and measured before the walk stops.
        if (table[at] == kEndOfTableType)
            break;
        at = *next;
    }
    return extent;
}

namespace {

void PutWord(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint64_t Get(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    // Little-endian: with size 2, the bytes 0x34 0x12 give 0x1234.
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
    return value;
}

}  // namespace

Bytes MakeEntryPoint32(std::uint8_t major, std::uint8_t minor, std::uint32_t tableAddress,
                       const TableExtent& extent) {
    Bytes ep(kEntryPoint32Length, 0);
    std::memcpy(ep.data(), kAnchor32.data(), kAnchor32.size());
    ep[0x05] = kEntryPoint32Length;
    ep[0x06] = major;
    ep[0x07] = minor;
    PutWord(ep, 0x08, extent.largest);
    std::memcpy(ep.data() + 0x10, "_DMI_", 5);
    PutWord(ep, 0x16, extent.length);
    PutWord(ep, 0x18, static_cast<std::uint16_t>(tableAddress));
    PutWord(ep, 0x1A, static_cast<std::uint16_t>(tableAddress >> 16));
    PutWord(ep, 0x1C, extent.count);
    // Packs the version into two nibbles, each capped at 15, so 3.2 gives 0x32.
    ep[0x1E] = static_cast<std::uint8_t>(std::min<unsigned>(major, 15) << 4 | std::min<unsigned>(minor, 15));
    // The 15 bytes from 0x10 get their checksum first, because that byte lies inside the whole
    // entry point. The whole sum is then taken while byte 0x04 is still zero, so storing its
    // negation brings the total to zero.
    ep[0x15] = static_cast<std::uint8_t>(-Checksum(std::span(ep).subspan(0x10, 0x0F)));
    ep[0x04] = static_cast<std::uint8_t>(-Checksum(ep));
    return ep;
}

std::unique_ptr<PhysicalMemory> WithEntryPoint32(std::unique_ptr<PhysicalMemory> memory) {
    const auto window = memory->ScanWindow();
    if (!window || FindAnchor(*window, kAnchor32))
        return memory;
    const auto at = FindAnchor(*window, kAnchor64);
    if (!at)
        return memory;
    const auto ep = std::span<const std::uint8_t>(*window).subspan(*at);
    const std::size_t length = ep[0x06];
    // The length check also keeps first(length) inside the window. A bad checksum leaves the
    // source unchanged.
    if (length < kEntryPoint64Length || length > ep.size() || Checksum(ep.first(length)) != 0)
        return memory;

    // A 32-bit entry point can name at most 64 KiB of table below 4 GiB; the image keeps the
    // table at the low 32 bits of its address, where the new entry point says it is.
    const std::uint64_t address = Get(ep, 0x10, 8);
    const std::size_t maxSize = std::min<std::uint64_t>(Get(ep, 0x0C, 4), 0xFFFF);
    // Reads at most 0xFFFF bytes. The returned image serves only these bytes, at the truncated
    // 32-bit address.
    Bytes table = memory->Read(address, maxSize);
    const TableExtent extent = MeasureTable(table);
    const auto address32 = static_cast<std::uint32_t>(address);
    Bytes window32 = MakeEntryPoint32(ep[0x07], ep[0x08], address32, extent);
    // The original source is released when this returns. The image owns the window and the table
    // bytes moved into it.
    return std::make_unique<MemoryImage>(std::move(window32), address32, std::move(table),
                                         memory->Describe() + ", 64-bit entry point presented as 32-bit (" +
                                             std::to_string(extent.count) + " structures, " +
                                             std::to_string(extent.length) + " bytes)");
}

}  // namespace nvx::smbios
