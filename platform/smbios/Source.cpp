#include "nvx/smbios/Source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "nvx/files/UniqueFd.h"
#include "nvx/platform/Settings.h"
#include "nvx/smbios/EntryPoint.h"

namespace nvx::smbios {
namespace {

// Sysfs files are small; a cap keeps a wrongly configured path (a device, a huge file) harmless.
constexpr std::size_t kMaxSysfsFile = 1 << 20;

// A regular file only: a FIFO or a device under that name is no table and never blocks the read.
std::optional<Bytes> ReadSmallFile(const std::filesystem::path& path) {
    const nvx::files::UniqueFd fd(OpenSourceFile(path.string()));
    if (!fd)
        return std::nullopt;
    Bytes bytes;
    char chunk[4096];
    bool failed = false;
    while (bytes.size() < kMaxSysfsFile) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        failed = got < 0;
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (failed)
        return std::nullopt;
    if (bytes.size() > kMaxSysfsFile)
        bytes.resize(kMaxSysfsFile);
    return bytes;
}

// The physical address of the table as the entry point names it (64-bit for "_SM3_").
std::uint64_t TableAddressOf(const Bytes& entryPoint) {
    const bool is64 = entryPoint.size() >= kAnchor64.size() &&
                      std::equal(kAnchor64.begin(), kAnchor64.end(), entryPoint.begin());
    const std::size_t at = is64 ? 0x10 : 0x18;
    const std::size_t size = is64 ? 8 : 4;
    if (entryPoint.size() < at + size)
        return 0;
    std::uint64_t address = 0;
    for (std::size_t i = size; i-- > 0;) address = address << 8 | entryPoint[at + i];
    return address;
}

}  // namespace

std::unique_ptr<PhysicalMemory> OpenDumpFile(const std::string& path) {
    auto file = FileMemory::Open(path, 0, "dump file " + path);
    if (!file)
        return std::make_unique<NoMemory>("cannot open dump file " + path);
    return WithEntryPoint32(std::move(file));
}

std::unique_ptr<PhysicalMemory> OpenSysfsFolder(const std::string& folder) {
    const std::filesystem::path base(folder);
    auto entryPoint = ReadSmallFile(base / "smbios_entry_point");
    auto table = ReadSmallFile(base / "DMI");
    if (!entryPoint || entryPoint->empty() || !table) {
        return std::make_unique<NoMemory>("no readable SMBIOS tables in " + folder);
    }
    // The kernel's DMI file is the table itself, wherever the entry point says it lies.
    const std::uint64_t address = TableAddressOf(*entryPoint);
    auto image =
        std::make_unique<MemoryImage>(*entryPoint, address, std::move(*table), "sysfs tables " + folder);
    return WithEntryPoint32(std::move(image));
}

std::unique_ptr<PhysicalMemory> OpenDevMem(const std::string& path) {
    auto memory = FileMemory::Open(path, kScanWindowAddress, "physical memory " + path, true);
    if (!memory)
        return std::make_unique<NoMemory>("cannot open " + path);
    return WithEntryPoint32(std::move(memory));
}

std::unique_ptr<PhysicalMemory> OpenSource(const std::string& configured, const SystemPaths& paths) {
    if (!configured.empty()) {
        std::error_code error;
        if (std::filesystem::is_directory(configured, error))
            return OpenSysfsFolder(configured);
        return OpenDumpFile(configured);
    }
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(paths.sysfsTables) / "smbios_entry_point", error)) {
        auto sysfs = OpenSysfsFolder(paths.sysfsTables);
        if (sysfs->ScanWindow())
            return sysfs;
    }
    return OpenDevMem(paths.devMem);
}

std::unique_ptr<PhysicalMemory> OpenConfiguredSource() {
    return OpenSource(nvx::platform::LoadSettings().smbios);
}

}  // namespace nvx::smbios
