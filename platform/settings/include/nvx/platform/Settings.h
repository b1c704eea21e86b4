#pragma once
// The platform settings: where the stand-ins find the Vault, the registry hives, the SMBIOS
// tables and the rest. They come from one file, /etc/nvxwin/platform.ini unless NVX_PLATFORM_INI
// names another, and every key can be overridden by an environment variable of its own.
#include <string>
#include <vector>

namespace nvx::platform {

struct Settings {
    std::string vault;           // folder of the mounted utility partition; "auto": find the partition
    std::string vaultLabel;      // under "auto": the FAT label of the utility partition
    std::string vaultDevices;    // under "auto": the disks to probe, blank-separated; empty: every whole disk
    std::string registry;        // folder of the machine-wide hive (HKLM, with HKCR inside)
    std::string userRegistry;    // folder of the current user's hive (HKCU)
    std::string smbios;          // dump file or sysfs-style folder; empty: the machine's own tables
    std::string restartCommand;  // run by Shutdown, split into words, never given to a shell
    std::string updateKey;       // trusted Ed25519 public key (PEM) for update catalogs
    std::string peersDir;        // pppd peer files, one per dial-up entry
    std::string updateState;     // root-only folder: the highest catalog serial seen per update key
    std::string engineFolder;    // where the search engine runs and updates itself; empty: the layout's
    std::string biosPasswordFile;  // root-only file holding the BIOS administrator password's hash
    std::string biosPasswordHash;  // the hash itself: the old place, still read (with a warning)
};

// One documented key of the settings file.
struct SettingKey {
    const char* name;         // key in platform.ini
    const char* environment;  // environment variable that overrides it
    const char* fallback;     // value when neither gives one ("~" stands for $HOME)
    std::string Settings::*member;
};

const std::vector<SettingKey>& SettingKeys();

// Path of the settings file: $NVX_PLATFORM_INI, else /etc/nvxwin/platform.ini.
std::string SettingsFilePath();

// Reads the file and the environment afresh on every call, so a test may change either.
// A missing file gives the built-in defaults.
Settings LoadSettings();

// A program's first step, before it changes folder: a relative $NVX_PLATFORM_INI is made absolute
// against the current folder, so that the program and the programs it starts read the same file
// wherever they run. Gives the reason, for the user, when the settings file is there but cannot be
// read (a folder, no read right): the program must not go on with the defaults then, which probe
// the machine's own disks. Empty when all is well (a missing file means the defaults).
std::string PinSettingsFile();

}  // namespace nvx::platform
