#pragma once
// Where the BIOS administrator password's hash is kept: a file that only root (or the user who
// owns it) may read, named by the `bios_password_file` setting (/etc/nvxwin/bios-password, mode
// 0600). A hash file that other users could read is refused: a salted hash still lets them guess
// offline. The hash in the world-readable settings (`bios_password_hash`), where it used to live,
// is still read when there is no file, with a warning on standard error.
#include <string>

namespace nvx::wsp {

struct StoredBiosPassword {
    bool set = false;     // a BIOS administrator password is set
    std::string hash;     // its hash (HashBiosPassword), when it can be used
    std::string problem;  // why the stored hash cannot be used; empty when it can
};

StoredBiosPassword ReadStoredBiosPassword();

// Replaces the hash file with `hash` (mode 0600, atomically); an empty hash removes the file, so
// that no password is set. Empty text on success, otherwise what went wrong.
std::string StoreBiosPasswordHash(const std::string& hash);

}  // namespace nvx::wsp
