#pragma once
// Fault switch for tests: makes the Vault library behave as missing or as failing, so that the
// callers' error paths can be driven without a broken disk.
#include <chrono>
#include <cstdint>

namespace nvx::qmvault {

enum Fault : uint32_t {
    kNoFault = 0,
    kMissing = 1u << 0,      // the library cannot be loaded: LibraryLoaded() is false, every call fails
    kNotPresent = 1u << 1,   // waVault_is_present gives 0
    kOpenFails = 1u << 2,    // waVault_fopen and waVault_findfirstEx give 0
    kReadFails = 1u << 3,    // waVault_fread and waVault_fgetc give -1
    kWriteFails = 1u << 4,   // waVault_fwrite and waVault_fputc fail; the pending content is spoilt
    kCloseFails = 1u << 5,   // waVault_fclose releases the handle, commits nothing and gives EIO
    kDeleteFails = 1u << 6,  // waVault_delete gives EIO and deletes nothing
    // waVault_fopen opens any mode text it does not know for reading instead of refusing it,
    // as a lax library might (lets a caller's handling of odd modes be tested).
    kAnyMode = 1u << 7,
    kFailing = kOpenFails | kReadFails | kWriteFails | kCloseFails | kDeleteFails,
};

void SetFaults(uint32_t faults);
uint32_t Faults();

// Sets faults for a scope and restores the previous ones after it.
class ScopedFaults {
public:
    explicit ScopedFaults(uint32_t faults) : previous_(Faults()) { SetFaults(faults); }
    ~ScopedFaults() { SetFaults(previous_); }
    ScopedFaults(const ScopedFaults&) = delete;
    ScopedFaults& operator=(const ScopedFaults&) = delete;

private:
    uint32_t previous_;
};

// How long a commit waits for another process's commit in the same folder before it fails with
// EWOULDBLOCK: 10 s unless a test shortens it for a scope.
std::chrono::milliseconds CommitLockWait();
class ScopedCommitLockWait {
public:
    explicit ScopedCommitLockWait(std::chrono::milliseconds wait);
    ~ScopedCommitLockWait();
    ScopedCommitLockWait(const ScopedCommitLockWait&) = delete;
    ScopedCommitLockWait& operator=(const ScopedCommitLockWait&) = delete;

private:
    std::chrono::milliseconds previous_;
};

// How many times the library has read a folder's entries in this process: for tests that check
// that a lookup does not read its folder every time.
uint64_t FolderReads();

}  // namespace nvx::qmvault
