#pragma once
// The bytes that the SMBIOS logic needs of the platform: the 64 KiB scan window at physical
// 0xF0000 where the entry point is looked for, and the structure table at the physical address that
// the entry point names. Each source on Linux (a dump file, the kernel's sysfs copy, /dev/mem)
// presents its bytes through this one interface.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nvx/files/UniqueFd.h"

namespace nvx::smbios {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kScanWindowAddress = 0xF0000;
inline constexpr std::size_t kScanWindowSize = 0xFFFF;  // one byte short of 64 KiB, as firmware code maps it

class PhysicalMemory {
public:
    virtual ~PhysicalMemory() = default;

    // The kScanWindowSize bytes at kScanWindowAddress, kept by the source while it lives (read
    // once, never copied: callers only look); null when they cannot be read. A source that ends
    // sooner gives what it has and 256 zeros more (never more than the window): all that a scan
    // for an entry point can look at past its end.
    virtual const Bytes* ScanWindow() = 0;

    // Up to `length` bytes at physical `address`: fewer when the source ends sooner, none when the
    // range cannot be read at all.
    virtual Bytes Read(std::uint64_t address, std::size_t length) = 0;

    // Where the bytes come from, in a few words, for diagnostics.
    virtual std::string Describe() const = 0;
};

// A memory image held in memory: a scan window and one table range at a given address. Also the
// form in which a 64-bit entry point is presented as a 32-bit one.
class MemoryImage : public PhysicalMemory {
public:
    MemoryImage(Bytes window, std::uint64_t tableAddress, Bytes table, std::string description);

    const Bytes* ScanWindow() override;
    Bytes Read(std::uint64_t address, std::size_t length) override;
    std::string Describe() const override { return description_; }

private:
    Bytes window_;
    std::uint64_t tableAddress_;
    Bytes table_;
    std::string description_;
};

// A machine without SMBIOS: the window cannot be read.
class NoMemory : public PhysicalMemory {
public:
    explicit NoMemory(std::string why) : why_(std::move(why)) {}
    const Bytes* ScanWindow() override { return nullptr; }
    Bytes Read(std::uint64_t, std::size_t) override { return {}; }
    std::string Describe() const override { return why_; }

private:
    std::string why_;
};

// Physical memory read from a file with pread: /dev/mem (the window at file offset 0xF0000) or a
// `dmidecode --dump-bin` file (the window at file offset 0, the table at the file offset that its
// entry point names, so addresses are file offsets).
// Opens `path` read-only without blocking (a FIFO or a terminal cannot hold the caller up) and
// gives the descriptor only when the file is a regular file, or also a character device when
// `deviceToo` (the memory device); -1 otherwise. The descriptor is left blocking for reads.
int OpenSourceFile(const std::string& path, bool deviceToo = false);

class FileMemory : public PhysicalMemory {
public:
    // Opens `path` read-only as OpenSourceFile does; nullptr when it cannot be opened or is not
    // a regular file (or a character device, when `deviceToo`).
    static std::unique_ptr<FileMemory> Open(const std::string& path, std::uint64_t windowOffset,
                                            std::string description, bool deviceToo = false);
    ~FileMemory() override;

    const Bytes* ScanWindow() override;
    Bytes Read(std::uint64_t address, std::size_t length) override;
    std::string Describe() const override { return description_; }

private:
    FileMemory(nvx::files::UniqueFd fd, std::uint64_t windowOffset, std::string description);
    nvx::files::UniqueFd fd_;
    std::uint64_t windowOffset_;
    std::string description_;
    std::optional<Bytes> window_;  // read once: the source looks at it, then the table finder
};

}  // namespace nvx::smbios
