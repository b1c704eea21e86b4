/*
 * Wraps one file opened through the vault library. It keeps the handle, the name, the open mode
 * and the mode letter, a byte buffer that FileLoad fills and FileSave writes, and the last error
 * code, text and system reason that Fail and the calls record. FileLoad, FileSave and FileClose
 * first check that the library is loaded and record kLibraryNotFound when it is not. The
 * destructor closes the file while the handle is not 0, and FileClose sets the handle to 0 once it
 * succeeds.
 */
#include "nvxwin/vault/INVXWVaultFile.h"

#include <cerrno>
#include <limits>

#include "LibraryErrors.h"
#include "nvx/qmvault/QMVault.h"

namespace nvxwin {
namespace {
constexpr int32_t kReadCount = 512;  // bytes asked for by each read
constexpr size_t kChunkSize = 1024;  // room for each read
}  // namespace

INVXWVaultFile::INVXWVaultFile(uint32_t handle, std::string fileName, int32_t openMode,
                               std::string modeLetter)
    : handle_(handle),
      fileName_(std::move(fileName)),
      openMode_(openMode),
      modeLetter_(std::move(modeLetter)) {}

INVXWVaultFile::~INVXWVaultFile() {
    if (handle_ != 0)
        FileClose();
}

void INVXWVaultFile::Fail(int32_t code, std::string description) {
    errorCode_ = code;
    errorDescription_ = std::move(description);
}

bool INVXWVaultFile::LibraryCallable() {
    if (nvx::qmvault::LibraryLoaded())
        return true;
    Fail(detail::kLibraryNotFound, detail::kLibraryNotFoundText);
    return false;
}

void INVXWVaultFile::FileLoad() {
    if (Status() == kStatusClosed)
        return;
    if (openMode_ != kModeRead) {
        Fail(kInvalidMode, "Invalid file mode");
        return;
    }
    // Earlier contents and the failure flag are cleared first, so a load that fails early leaves
    // an empty buffer and a size of 0.
    size_ = 0;
    buffer_.clear();
    readFailed_ = false;
    if (!LibraryCallable()) {
        readFailed_ = true;
        return;
    }
    char chunk[kChunkSize];
    int64_t total = 0;
    int32_t n;
    // errno is cleared so that a failing read leaves its own reason and not an older one.
    errno = 0;
    while ((n = waVault_fread(chunk, 1, kReadCount, handle_)) > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        total += n;
    }
    // A read that returns 0 ends the loop without failing; a negative one marks the load failed,
    // and the bytes read before it stay in the buffer.
    readFailed_ = n < 0;
    if (readFailed_)
        systemError_ = errno;
    // The size is capped at the largest int32_t, while the buffer keeps every byte.
    size_ = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

void INVXWVaultFile::FileSave() {
    if (Status() == kStatusClosed)
        return;
    if (openMode_ != kModeWrite) {
        Fail(kInvalidMode, "Invalid file mode");
        return;
    }
    if (!LibraryCallable())
        return;
    // The whole buffer is written in one call.
    waVault_fwrite(buffer_.data(), 1, static_cast<int32_t>(buffer_.size()), handle_);
}

bool INVXWVaultFile::FileClose() {
    if (Status() == kStatusClosed || !LibraryCallable())
        return false;
    const int32_t result = waVault_fclose(handle_);
    if (result != 0) {
        systemError_ = result > 0 ? result : 0;  // the library gives the system's reason, or -1
        Fail(result, "Unable to close file " + fileName_);
        return false;
    }
    // A handle of 0 keeps the destructor from closing the file a second time.
    handle_ = 0;
    return true;
}

void INVXWVaultFile::Reopen() {
    if (Status() == kStatusOpen)
        FileClose();
    errno = 0;
    // Without the library no open is tried, the handle stays 0, and the call ends with
    // kCannotOpen.
    const uint32_t handle =
        nvx::qmvault::LibraryLoaded() ? waVault_fopen(fileName_.c_str(), modeLetter_.c_str()) : 0;
    if (handle == 0) {
        systemError_ = errno;
        Fail(kCannotOpen, "Cannot open file " + fileName_);
        return;
    }
    // handle_ changes only on success, so a failed reopen leaves it as FileClose left it.
    handle_ = handle;
}

void INVXWVaultFile::Clear() {
    buffer_.clear();
}

}  // namespace nvxwin
