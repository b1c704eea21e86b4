#pragma once
// A SmbiosTable over fixture bytes, without files: the dump laid out as a memory image.
#include <memory>
#include <string>

#include "nvx/smbios/EntryPoint.h"
#include "nvx/smbios/SmbiosTable.h"
#include "nvx/smbios/testing/Fixture.h"

namespace nvx::smbios::testing {

struct TableOf {
    explicit TableOf(const std::string& dump)
        : memory(WithEntryPoint32(std::make_unique<MemoryImage>(Bytes(dump.begin(), dump.end()), 0,
                                                                Bytes(dump.begin(), dump.end()), "fixture"))),
          table(*memory) {}
    explicit TableOf(const Fixture& fixture) : TableOf(fixture.Dump()) {}

    std::unique_ptr<PhysicalMemory> memory;
    SmbiosTable table;
};

}  // namespace nvx::smbios::testing
