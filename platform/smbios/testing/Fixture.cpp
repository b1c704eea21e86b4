/*
 * Builds synthetic SMBIOS tables and turns them into files. A Fixture holds Structure values
 * (type, field bytes after the 4-byte header, strings, optional length and handle). Presets add
 * structures, and Set attaches strings to the first structure of a type. Table serializes the
 * structures, EntryPoint then describes those bytes, and Dump and WriteSysfs combine both in the
 * two layouts Source opens; Parse reads a dump back.
 */
#include "nvx/smbios/testing/Fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "nvx/smbios/EntryPoint.h"

namespace nvx::smbios::testing {
namespace {

constexpr std::size_t kTableOffset = 0x20;

void Put(Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
    // Little-endian: Put(ep, 0x0C, 0x1234, 4) writes 34 12 00 00.
    for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Get(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    // Reads from the highest byte down, so the bytes 34 12 give 0x1234.
    for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
    return value;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Structure& Structure::Byte(std::size_t offset, std::uint8_t value) {
    // The fields index is offset - 4, because Table writes the type, length and handle. Fields
    // grow with zeros, so Byte(0x17, ...) on an empty structure leaves 20 field bytes and a
    // formatted length of 0x18.
    if (offset < 4)
        throw std::invalid_argument("the header is written by the fixture");
    if (fields.size() < offset - 3)
        fields.resize(offset - 3, 0);
    fields[offset - 4] = value;
    return *this;
}

Structure& Structure::Word(std::size_t offset, std::uint16_t value) {
    // The high byte goes first, so the single resize to offset + 1 covers both bytes.
    Byte(offset + 1, static_cast<std::uint8_t>(value >> 8));
    return Byte(offset, static_cast<std::uint8_t>(value));
}

Fixture& Fixture::Add(Structure structure) {
    structures_.push_back(std::move(structure));
    return *this;
}

Fixture& Fixture::Bios(const std::string& vendor, const std::string& version, const std::string& date) {
    Structure s{.type = 0};
    s.Byte(0x17, 0xFF);  // embedded controller release: none
    s.Byte(0x16, 0xFF);
    s.Word(0x06, 0xE800);  // start segment
    s.Byte(0x09, 0x0F);    // ROM size: 1 MiB
    s.Byte(0x0A, 0x08);    // characteristics not supported
    s.Byte(0x14, 1).Byte(0x15, 12);
    s.Byte(0x13, 0x0C);  // characteristics extension 2
    Add(std::move(s));
    // Strings are attached after Add because Set looks the structure up in the fixture by type.
    Set(0, kBiosVendor, vendor);
    Set(0, kBiosVersion, version);
    return Set(0, kBiosDate, date);
}

Fixture& Fixture::System(const std::string& manufacturer, const std::string& product,
                         const std::string& version, const std::string& serial) {
    Structure s{.type = 1};
    s.Byte(0x18, 0x06);  // wake-up type: power switch; the UUID before it stays zero (not set)
    for (std::size_t i = 0; i < 16; ++i) s.Byte(0x08 + i, static_cast<std::uint8_t>(0x10 + i));
    s.Byte(0x1A, 0);  // SKU and family strings: none
    Add(std::move(s));
    Set(1, kSystemManufacturer, manufacturer);
    Set(1, kSystemProduct, product);
    Set(1, kSystemVersion, version);
    return Set(1, kSystemSerial, serial);
}

Fixture& Fixture::Processor(std::uint16_t maxMHz, std::uint16_t currentMHz) {
    Structure s{.type = 4, .strings = {"CPU0"}};
    s.Byte(0x04, 1).Byte(0x05, 3).Byte(0x06, 0xB3);  // socket string, central processor, family
    s.Word(0x12, 100).Word(0x14, maxMHz).Word(0x16, currentMHz);
    s.Byte(0x18, 0x41).Byte(0x19, 0x01);  // populated, enabled; upgrade: other
    return Add(std::move(s));
}

Fixture& Fixture::OemStrings(const std::vector<std::string>& strings) {
    Structure s{.type = 11, .strings = strings};
    s.Byte(0x04, static_cast<std::uint8_t>(strings.size()));
    return Add(std::move(s));
}

Fixture& Fixture::MakerStructure(std::uint8_t pcId) {
    Structure s{.type = 0x80};
    s.Byte(0x06, pcId);
    return Add(std::move(s));
}

Fixture& Fixture::Filler(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        Structure s{.type = 0xC0, .strings = {"filler " + std::to_string(i)}};
        s.Byte(0x04, 1).Word(0x05, static_cast<std::uint16_t>(i));
        Add(std::move(s));
    }
    return *this;
}

Structure* Fixture::Find(std::uint8_t type) {
    // Returns the first match, so when several structures share a type, Set reaches only the
    // first.
    for (auto& s : structures_)
        if (s.type == type)
            return &s;
    return nullptr;
}

Fixture& Fixture::Set(std::uint8_t type, std::size_t offset, const std::string& text) {
    Structure* s = Find(type);
    if (!s)
        throw std::invalid_argument("no structure of type " + std::to_string(type));
    const std::uint8_t number = offset - 4 < s->fields.size() ? s->fields[offset - 4] : 0;
    // Empty text sets the field to 0 (no string) but leaves any old text in the set.
    if (text.empty()) {
        s->Byte(offset, 0);
    } else if (number != 0 && number <= s->strings.size()) {
        s->strings[number - 1] = text;
    } else {
        s->strings.push_back(text);
        s->Byte(offset, static_cast<std::uint8_t>(s->strings.size()));
    }
    return *this;
}

Fixture& Fixture::Remove(std::uint8_t type) {
    std::erase_if(structures_, [type](const Structure& s) { return s.type == type; });
    return *this;
}

Fixture& Fixture::Version(std::uint8_t major, std::uint8_t minor) {
    major_ = major;
    minor_ = minor;
    return *this;
}

Bytes Fixture::Table(const DumpOptions& options) const {
    Bytes table;
    // Works on a copy, so the end-of-table structure is added only to this output.
    auto all = structures_;
    if (options.endOfTable)
        all.push_back(Structure{.type = kEndOfTableType});
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& s = all[i];
        table.push_back(s.type);
        // An explicit length or handle overrides the derived value; the default handle is the
        // structure's position in the table.
        table.push_back(s.length.value_or(static_cast<std::uint8_t>(4 + s.fields.size())));
        const std::uint16_t handle = s.handle.value_or(static_cast<std::uint16_t>(i));
        table.push_back(static_cast<std::uint8_t>(handle));
        table.push_back(static_cast<std::uint8_t>(handle >> 8));
        table.insert(table.end(), s.fields.begin(), s.fields.end());
        for (const auto& text : s.strings) {
            table.insert(table.end(), text.begin(), text.end());
            table.push_back(0);
        }
        // Every set ends in a double zero: "CPU0" gives CPU0 00 00, and an empty set gets both
        // zeros from these two pushes.
        if (s.strings.empty())
            table.push_back(0);
        table.push_back(0);
    }
    return table;
}

Bytes Fixture::EntryPoint(const Bytes& table, const DumpOptions& options, std::uint64_t address) const {
    Bytes ep;
    if (options.entryPoint64) {
        ep.assign(kEntryPoint64Length, 0);
        std::copy(kAnchor64.begin(), kAnchor64.end(), ep.begin());
        ep[0x06] = kEntryPoint64Length;
        ep[0x07] = major_;
        ep[0x08] = minor_;
        ep[0x0A] = 1;  // entry point revision 3.0
        Put(ep, 0x0C, options.length.value_or(table.size()), 4);
        Put(ep, 0x10, address, 8);
        // Byte 0x05 is still 0 when Checksum runs, so storing its negation makes the 0x18 bytes
        // sum to 0 modulo 256; badChecksum then adds 1, leaving a sum of 1.
        ep[0x05] = static_cast<std::uint8_t>(-Checksum(ep));
        if (options.badChecksum)
            ++ep[0x05];
        return ep;
    }
    TableExtent extent;
    extent.count =
        options.count.value_or(static_cast<std::uint16_t>(structures_.size() + options.endOfTable));
    extent.length = options.length.value_or(static_cast<std::uint16_t>(table.size()));
    extent.largest = MeasureTable(table).largest;
    ep = MakeEntryPoint32(major_, minor_, static_cast<std::uint32_t>(address), extent);
    // Adding 1 to any byte leaves the entry point's byte sum at 1, so a checksum test rejects it.
    if (options.badChecksum)
        ++ep[0x04];
    return ep;
}

std::string Fixture::Dump(const DumpOptions& options) const {
    Bytes table = Table(options);
    // The address given is kTableOffset, the file offset where the table is placed below. The
    // resize only pads, since both entry point lengths are shorter than 0x20.
    Bytes dump = EntryPoint(table, options, kTableOffset);
    dump.resize(kTableOffset, 0);
    // The cut comes after the entry point was built, so it still states the full length while
    // fewer bytes follow.
    if (options.cutTableAt)
        table.resize(std::min(table.size(), *options.cutTableAt));
    dump.insert(dump.end(), table.begin(), table.end());
    return AsString(dump);
}

void Fixture::WriteSysfs(const std::string& folder, const DumpOptions& options) const {
    Bytes table = Table(options);
    // The kernel keeps the firmware's physical address in the entry point it shows.
    const Bytes ep = EntryPoint(table, options, 0x000E1000);
    if (options.cutTableAt)
        table.resize(std::min(table.size(), *options.cutTableAt));
    std::filesystem::create_directories(folder);
    WriteBytes(std::filesystem::path(folder) / "smbios_entry_point", ep);
    WriteBytes(std::filesystem::path(folder) / "DMI", table);
}

Fixture Fixture::Parse(std::span<const std::uint8_t> dump) {
    Fixture fixture;
    // A 64-bit entry point carries no structure count, so the default 0xFFFF leaves the walk to
    // end at type 127 or at the first broken structure.
    std::uint64_t address = 0, length = 0, count = 0xFFFF;
    const auto starts = [&](std::string_view anchor) {
        return dump.size() >= anchor.size() && std::equal(anchor.begin(), anchor.end(), dump.begin());
    };
    if (starts(kAnchor64) && dump.size() >= kEntryPoint64Length) {
        fixture.Version(dump[0x07], dump[0x08]);
        length = Get(dump, 0x0C, 4);
        address = Get(dump, 0x10, 8);
    } else if (starts(kAnchor32) && dump.size() >= kEntryPoint32Length) {
        fixture.Version(dump[0x06], dump[0x07]);
        length = Get(dump, 0x16, 2);
        address = Get(dump, 0x18, 4);
        count = Get(dump, 0x1C, 2);
    } else {
        return fixture;
    }
    // The address is taken as a file offset, as in a dump, and the stated length is clipped to the
    // bytes the dump has.
    if (address >= dump.size())
        return fixture;
    const auto table = dump.subspan(address, std::min<std::uint64_t>(length, dump.size() - address));
    std::size_t at = 0;
    for (std::uint64_t n = 0; n < count; ++n) {
        const auto next = NextStructureOffset(table, at);
        // The end-of-table structure is not kept; Table appends a fresh one when endOfTable is
        // set.
        if (!next || table[at] == kEndOfTableType)
            break;
        Structure s{.type = table[at]};
        // The handle is kept but the length is not: Table recomputes it as 4 plus the field count,
        // which equals the formatted length read here.
        s.handle = static_cast<std::uint16_t>(Get(table, at + 2, 2));
        const std::size_t formatted = table[at + 1];
        s.fields.assign(table.begin() + at + 4, table.begin() + at + formatted);
        // Strings are read up to the byte before the final zero, and an empty string ends the set.
        // NextStructureOffset has already found the terminators, so each text ends inside the
        // table.
        for (std::size_t p = at + formatted; p < *next - 1 && table[p] != 0;) {
            const auto* text = reinterpret_cast<const char*>(table.data() + p);
            s.strings.emplace_back(text);
            p += s.strings.back().size() + 1;
        }
        fixture.Add(std::move(s));
        at = *next;
    }
    return fixture;
}

Fixture NotebookOfTheMaker() {
    Fixture f;
    f.Bios("Quorvan-Miradex", "QX.M1.12", "06/25/2002")
        .System("Quorvan-Miradex", "QM Meridian Notebook", "Meridian 8500", "CN20451234")
        .Processor(1000, 733)
        .OemStrings({"$Model: D5A", "$OS: W2K", "$Local: ABA", "Service ID: 12045"})
        .MakerStructure(0x2A);
    return f;
}

Fixture DesktopOfTheMaker() {
    Fixture f;
    f.Bios("Quorvan-Miradex", "QD.K2.07", "11/02/2001")
        .System("Quorvan-Miradex", "QM Quartz 520 Desktop", "Quartz 520", "QD11060042")
        .Processor(1400, 1400)
        .OemStrings({"$Model: Q52", "$OS: W98", "$Local: ABA"});
    return f;
}

// A machine from another vendor, with no OEM strings and no type 0x80 structure.
Fixture ForeignMachine() {
    Fixture f;
    f.Bios("Phoenix Technologies LTD", "6.00 PG", "04/01/2003")
        .System("Acme Computer Corp.", "Acme Office 2000", "Rev A", "ACME0000971")
        .Processor(2000, 1800);
    return f;
}

}  // namespace nvx::smbios::testing
