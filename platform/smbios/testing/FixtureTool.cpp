// smbios-fixture: writes a preset SMBIOS dump for benchmarks and demos.
//   smbios-fixture notebook|desktop|foreign FILE [--filler N] [--64]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "nvx/smbios/testing/Fixture.h"

using namespace nvx::smbios::testing;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s notebook|desktop|foreign FILE [--filler N] [--64]\n", argv[0]);
        return 2;
    }
    const std::string preset = argv[1];
    // An unknown preset name yields an empty Fixture, which the emptiness check below reports.
    Fixture fixture = preset == "notebook"  ? NotebookOfTheMaker()
                      : preset == "desktop" ? DesktopOfTheMaker()
                      : preset == "foreign" ? ForeignMachine()
                                            : Fixture();
    if (fixture.Structures().empty()) {
        std::fprintf(stderr, "unknown preset: %s\n", argv[1]);
        return 2;
    }
    DumpOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string word = argv[i];
        // The count is the next argument; strtoul turns a non-number into 0, which adds no
        // structures. A --filler with nothing after it falls through to the unknown-option error.
        if (word == "--filler" && i + 1 < argc) {
            fixture.Filler(std::strtoul(argv[++i], nullptr, 10));
        } else if (word == "--64") {
            options.entryPoint64 = true;
        } else {
            std::fprintf(stderr, "unknown option: %s\n", argv[i]);
            return 2;
        }
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    // Success is judged from the stream's state after writing: 1 means a failed write, while every
    // usage error returned 2 above.
    out << fixture.Dump(options);
    return out ? 0 : 1;
}
