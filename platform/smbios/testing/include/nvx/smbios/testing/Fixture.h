#pragma once
// SMBIOS fixtures for tests: a table described by its structures (type, fields, strings) and
// written in the `dmidecode --dump-bin` layout (entry point at offset 0, table at 0x20) or as a
// sysfs-style folder. Presets give a notebook and a desktop of the maker and a foreign machine.
//
//   auto dump = NotebookOfTheMaker().Set(1, kSystemSerial, "CN12345678").Dump();
//   nvx::test::WriteFile(path, dump);  // then NVX_SMBIOS=path
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nvx::smbios::testing {

using Bytes = std::vector<std::uint8_t>;

// String-number fields at the offsets the SMBIOS standard gives.
inline constexpr std::uint8_t kBiosVendor = 0x04, kBiosVersion = 0x05, kBiosDate = 0x08;
inline constexpr std::uint8_t kSystemManufacturer = 0x04, kSystemProduct = 0x05, kSystemVersion = 0x06,
                              kSystemSerial = 0x07;

struct Structure {
    std::uint8_t type = 0;
    Bytes fields;                         // the formatted area after the 4-byte header
    std::vector<std::string> strings;     // numbered from 1
    std::optional<std::uint16_t> handle;  // default: the structure's position
    std::optional<std::uint8_t> length;   // default: 4 + fields.size(); set it to make a broken header

    // Sets the byte or little-endian word at `offset` from the structure's start (header included),
    // growing the formatted area as needed.
    Structure& Byte(std::size_t offset, std::uint8_t value);
    Structure& Word(std::size_t offset, std::uint16_t value);
};

// How the dump is framed; the overrides make broken dumps.
struct DumpOptions {
    bool entryPoint64 = false;            // "_SM3_" instead of "_SM_"
    bool endOfTable = true;               // append a type 127 structure
    std::optional<std::uint16_t> count;   // structure count in the entry point
    std::optional<std::uint16_t> length;  // table length in the entry point
    bool badChecksum = false;
    std::optional<std::size_t> cutTableAt;  // keep only this many table bytes in the file
};

class Fixture {
public:
    Fixture& Add(Structure structure);

    // Common structures with standard layouts (SMBIOS 2.4 lengths).
    Fixture& Bios(const std::string& vendor, const std::string& version, const std::string& date);
    Fixture& System(const std::string& manufacturer, const std::string& product, const std::string& version,
                    const std::string& serial);
    Fixture& Processor(std::uint16_t maxMHz, std::uint16_t currentMHz);
    Fixture& OemStrings(const std::vector<std::string>& strings);
    Fixture& MakerStructure(std::uint8_t pcId);  // type 0x80, the PC ID at byte 6
    Fixture& Filler(std::size_t count);          // OEM-specific structures (type 0xC0) with a string each

    // Points the string field at `offset` of the first structure of `type` at `text`: replaces the
    // string it numbers, or adds one when it numbers none. Empty text sets the field to 0.
    Fixture& Set(std::uint8_t type, std::size_t offset, const std::string& text);
    // Removes every structure of `type`.
    Fixture& Remove(std::uint8_t type);

    Structure* Find(std::uint8_t type);
    const std::vector<Structure>& Structures() const { return structures_; }

    Fixture& Version(std::uint8_t major, std::uint8_t minor);

    Bytes Table(const DumpOptions& options = {}) const;
    // The `--dump-bin` layout: entry point at 0, padded to 0x20, the table at 0x20.
    std::string Dump(const DumpOptions& options = {}) const;
    // A folder in the layout of /sys/firmware/dmi/tables: `smbios_entry_point` and `DMI`.
    void WriteSysfs(const std::string& folder, const DumpOptions& options = {}) const;

    // The structures of an existing dump (`--dump-bin` layout), up to the count its entry point
    // gives or the end-of-table structure, which is dropped (Dump adds one). Empty on a bad dump.
    static Fixture Parse(std::span<const std::uint8_t> dump);

private:
    Bytes EntryPoint(const Bytes& table, const DumpOptions& options, std::uint64_t address) const;

    std::vector<Structure> structures_;
    std::uint8_t major_ = 2, minor_ = 4;
};

// A notebook of the maker: QM Meridian Notebook, model "Meridian 8500" (row 1 of the model table),
// BIOS "QX.M1.12", a Service ID and tagged OEM strings, structure 0x80 with PC ID 0x2A, 1000 MHz.
Fixture NotebookOfTheMaker();
// A desktop of the maker: "QM Quartz 520 Desktop", no structure 0x80.
Fixture DesktopOfTheMaker();
// Another maker's machine.
Fixture ForeignMachine();

std::string AsString(const Bytes& bytes);

}  // namespace nvx::smbios::testing
