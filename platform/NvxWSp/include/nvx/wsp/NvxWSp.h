#pragma once
// The system-support routines the program calls for what it does not do itself: the
// administrator test, the restart, the BIOS administrator password and the LAN state.
#include <cstdint>
#include <string>

namespace nvx::wsp {

// Non-zero when the user may administer this machine: effective uid 0, or a member of one of
// the groups sudo, wheel or admin.
std::int32_t RunningAsAdministrator();

// Starts the restart of the computer with the configured restart command (split into words,
// never given to a shell) and returns without waiting for it. Returns false when the command
// could not be started.
bool Shutdown();

// Non-zero when a BIOS administrator password is set: its hash is stored (BiosPasswordStore.h).
std::int16_t iAPP();

// -1 when `password` is the BIOS administrator password (compared against its stored salted
// hash, never against a clear text), 0 otherwise. Without a password set, empty text is the
// password: the caller asks for none and passes empty text. A stored hash that cannot be trusted
// (a file others may read) matches nothing; the reason goes to standard error.
std::int16_t preBoot(const std::string& password);

// Network state: 2 when no interface other than loopback is up with an IPv4 address (which ends
// the caller's LAN search), 1 otherwise.
std::int16_t getNetInfo();

// 0 when an interface that is up and running holds the IPv4 address `ipAddress`, 1 otherwise.
std::int16_t isConnectionUp(const std::string& ipAddress);

// Kept for callers that release the search's memory between scans; nothing to free here.
std::int16_t freeMemorySP();

// The stored hash of a password: "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", PBKDF2-HMAC-
// SHA256 with 600 000 iterations and a fresh random salt. Used by the tool that sets the password.
std::string HashBiosPassword(const std::string& password);

// True when `password` matches `hash` (a text made by HashBiosPassword), compared in constant
// time; false for any malformed hash and for one with fewer iterations than HashBiosPassword uses.
bool VerifyBiosPassword(const std::string& password, const std::string& hash);

}  // namespace nvx::wsp
