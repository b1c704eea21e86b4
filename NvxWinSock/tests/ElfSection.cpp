/*
 * Reads a whole 64-bit ELF file into memory and returns a copy of the bytes of the first section
 * whose name matches. It checks the header size and magic, then finds the section-name string
 * table through e_shstrndx. It then walks every section header, skipping any whose header or bytes
 * fall outside the file.
 */
#include "ElfSection.h"

#include <elf.h>

#include <cstring>

#include "nvx/test/TempDir.h"

namespace nvxsock::test {

std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name) {
    const std::string file = nvx::test::ReadFile(path);
    if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    const auto section = [&](std::size_t i, Elf64_Shdr& out) {
        const std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        if (at + sizeof out > file.size())
            return false;
        std::memcpy(&out, file.data() + at, sizeof out);
        // A section counts only if its bytes also lie inside the file, so the substr and name
        // reads below stay within it.
        return out.sh_offset + out.sh_size <= file.size();
    };
    Elf64_Shdr names;
    if (!section(header.e_shstrndx, names))
        return std::nullopt;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!section(i, s) || s.sh_name >= names.sh_size)
            continue;
        // The compare is bounded by what is left of the name table, so a name running to its end
        // is never read past it.
        if (std::strncmp(file.data() + names.sh_offset + s.sh_name, name.c_str(),
                         names.sh_size - s.sh_name) == 0)
            return file.substr(s.sh_offset, s.sh_size);
    }
    return std::nullopt;
}

}  // namespace nvxsock::test
