#pragma once
// One opened Vault file with an in-memory buffer: the whole file is read into Buffer by one
// FileLoad, or the whole Buffer written by one FileSave. Nothing here raises; every failure is
// recorded in ErrorCode and ErrorDescription, and a later success does not clear the record.
// A closed object keeps Buffer, Size and the error record readable.
#include <cstdint>
#include <memory>
#include <string>

namespace nvxwin {

class INVXWvault;

class INVXWVaultFile {
public:
    // Open modes of INVXWvault::FileOpen.
    static constexpr int32_t kModeRead = 0;
    static constexpr int32_t kModeWrite = 1;
    static constexpr int32_t kModeAppend = 2;  // opens, but allows neither FileLoad nor FileSave
    // Values of Status.
    static constexpr int32_t kStatusOpen = 0;
    static constexpr int32_t kStatusClosed = 1;
    // Error codes.
    static constexpr int32_t kCannotOpen = -1;   // "Cannot open file " and the file name
    static constexpr int32_t kInvalidMode = -3;  // "Invalid file mode"

    ~INVXWVaultFile();  // closes an open file as FileClose does
    INVXWVaultFile(const INVXWVaultFile&) = delete;
    INVXWVaultFile& operator=(const INVXWVaultFile&) = delete;

    // Reads the whole file into Buffer (mode 0 only); Size becomes the number of bytes read.
    void FileLoad();
    // Writes the whole Buffer to the file (mode 1 only).
    void FileSave();
    // True when this call closed the file. A failing close keeps the object open.
    bool FileClose();
    // Closes the file if it is open and opens it again under the same name and mode.
    void Reopen();
    // Empties Buffer.
    void Clear();

    const std::string& Buffer() const { return buffer_; }
    void Buffer(std::string value) { buffer_ = std::move(value); }
    int32_t ErrorCode() const { return errorCode_; }
    void ErrorCode(int32_t value) { errorCode_ = value; }
    const std::string& ErrorDescription() const { return errorDescription_; }
    void ErrorDescription(std::string value) { errorDescription_ = std::move(value); }
    // Read-only: assignments are accepted and ignored.
    int32_t Size() const { return size_; }
    void Size(int32_t) {}
    int32_t Status() const { return handle_ != 0 ? kStatusOpen : kStatusClosed; }
    void Status(int32_t) {}
    // True when the last FileLoad stopped on a failed read rather than at the end of the file:
    // Buffer then holds only part of the file, and callers that would write it back must not.
    // (The library gives both the same way, so ErrorCode does not tell them apart.)
    bool ReadFailed() const { return readFailed_; }
    // The system's reason (an errno value) behind the last failed read, close or reopen, 0 when
    // none was given.
    int32_t SystemError() const { return systemError_; }

private:
    friend class INVXWvault;
    // Only INVXWvault::FileOpen makes one, with the handle it has just opened.
    INVXWVaultFile(uint32_t handle, std::string fileName, int32_t openMode, std::string modeLetter);

    void Fail(int32_t code, std::string description);
    bool LibraryCallable();

    std::string buffer_;
    int32_t errorCode_ = 0;
    std::string errorDescription_;
    uint32_t handle_ = 0;  // 0: closed
    std::string fileName_;
    int32_t openMode_ = 0;
    int32_t size_ = 0;
    bool readFailed_ = false;
    int32_t systemError_ = 0;
    std::string modeLetter_;  // "r", "w", "a", or empty for an unknown open mode
};

}  // namespace nvxwin
