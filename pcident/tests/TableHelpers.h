#pragma once
// A SmbiosTable over fixture bytes, without files: the dump laid out as a memory image.
#include <cstdio>
#include <memory>
#include <string>

#include "nvx/smbios/EntryPoint.h"
#include "nvx/smbios/testing/Fixture.h"
#include "pcident/SmbiosTable.h"

namespace pcident::test {

struct TableOf {
    explicit TableOf(const std::string& dump)
        : memory(nvx::smbios::WithEntryPoint32(std::make_unique<nvx::smbios::MemoryImage>(
              nvx::smbios::Bytes(dump.begin(), dump.end()), 0, nvx::smbios::Bytes(dump.begin(), dump.end()),
              "fixture"))),
          table(*memory) {}
    explicit TableOf(const nvx::smbios::testing::Fixture& fixture) : TableOf(fixture.Dump()) {}

    std::unique_ptr<nvx::smbios::PhysicalMemory> memory;
    SmbiosTable table;
};

// A FILE* whose contents a test can read back.
class MemoryStream {
public:
    MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
    ~MemoryStream() {
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE* get() const { return file_; }
    std::string str() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace pcident::test
