#pragma once
// Where the SMBIOS bytes come from on Linux.
#include <memory>
#include <string>

#include "nvx/smbios/PhysicalMemory.h"

namespace nvx::smbios {

// The machine's own sources; tests point them at fixtures so that nothing reads the real ones.
struct SystemPaths {
    std::string sysfsTables = "/sys/firmware/dmi/tables";  // holds smbios_entry_point and DMI
    std::string devMem = "/dev/mem";
};

// A `dmidecode --dump-bin` file: entry point at offset 0, table at the file offset it names.
std::unique_ptr<PhysicalMemory> OpenDumpFile(const std::string& path);

// A folder holding `smbios_entry_point` and `DMI` as Linux's sysfs has them.
std::unique_ptr<PhysicalMemory> OpenSysfsFolder(const std::string& folder);

// /dev/mem (or a file laid out like it): the window at 0xF0000, the table at its physical address.
std::unique_ptr<PhysicalMemory> OpenDevMem(const std::string& path);

// The source to use. A configured one (a dump file, or a folder in the sysfs layout) is the only
// one tried: when it cannot be read the machine has no SMBIOS, rather than silently reporting the
// host's own tables. With nothing configured: the sysfs tables, else /dev/mem. Never null; a
// 64-bit-only entry point is presented as an equivalent 32-bit one.
std::unique_ptr<PhysicalMemory> OpenSource(const std::string& configured, const SystemPaths& paths = {});

// OpenSource with the `smbios` platform setting (NVX_SMBIOS).
std::unique_ptr<PhysicalMemory> OpenConfiguredSource();

}  // namespace nvx::smbios
