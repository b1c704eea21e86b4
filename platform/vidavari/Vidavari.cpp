#include "nvx/vidavari/Vidavari.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace nvx::vidavari {
namespace {

// Readers take the ten characters after the first apostrophe as the serial number, so a shorter
// serial is padded with spaces to keep the closing apostrophe out of what they take.
constexpr std::size_t kSerialField = 10;

std::optional<std::string_view> Text(nvx::smbios::SmbiosTable& table, std::uint8_t type, std::size_t offset) {
    if (!table.FindStructure(type))
        return std::nullopt;
    return table.StringAt(table.ByteAt(offset));
}

void Usage(std::FILE* err) {
    std::fputs(
        "usage: vidavari [-s] [-b]\n"
        "\t-s\tprint the serial number; the exit code identifies the machine (255: unknown)\n"
        "\t-b\tprint the BIOS version\n",
        err);
}

}  // namespace

int MachineCode(nvx::smbios::SmbiosTable& table) {
    const auto maker = Text(table, 1, 0x04);
    const auto product = Text(table, 1, 0x05);
    if (!maker && !product)
        return kUnidentified;
    // FNV-1a: a stable code for a make and model, the same on every machine of that model.
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](std::string_view text) {
        for (const unsigned char c : text) hash = (hash ^ c) * 16777619u;
    };
    mix(maker.value_or(""));
    mix("\n");
    mix(product.value_or(""));
    return 1 + static_cast<int>(hash % 254);
}

int RunVidavari(int argc, char** argv, nvx::smbios::SmbiosTable& table, std::FILE* out, std::FILE* err) {
    bool serial = false, bios = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-' || word[1] == 0) {
            Usage(err);
            return kUnidentified;
        }
        for (const char* c = word + 1; *c; ++c) {
            if (*c == 's') {
                serial = true;
            } else if (*c == 'b') {
                bios = true;
            } else {
                Usage(err);
                return kUnidentified;
            }
        }
    }
    if (!serial && !bios)
        serial = bios = true;

    if (serial) {
        if (const auto number = Text(table, 1, 0x07); number && !number->empty()) {
            std::string field(*number);
            if (field.size() < kSerialField)
                field.resize(kSerialField, ' ');
            std::fprintf(out, "System Serial Number: '%s'\n", field.c_str());
        }
    }
    if (bios) {
        if (const auto version = Text(table, 0, 0x05)) {
            std::fprintf(out, "BIOS version: '%.*s'\n", static_cast<int>(version->size()), version->data());
        }
    }
    std::fflush(out);
    return MachineCode(table);
}

}  // namespace nvx::vidavari
