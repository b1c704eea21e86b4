#include "nvx/smbios/PhysicalMemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "nvx/files/UniqueFd.h"

namespace nvx::smbios {

MemoryImage::MemoryImage(Bytes window, std::uint64_t tableAddress, Bytes table, std::string description)
    : window_(std::move(window)),
      tableAddress_(tableAddress),
      table_(std::move(table)),
      description_(std::move(description)) {
    window_.resize(kScanWindowSize, 0);
}

const Bytes* MemoryImage::ScanWindow() {
    return &window_;
}

Bytes MemoryImage::Read(std::uint64_t address, std::size_t length) {
    if (address < tableAddress_ || address - tableAddress_ >= table_.size())
        return {};
    const std::size_t start = address - tableAddress_;
    const std::size_t count = std::min(length, table_.size() - start);
    return Bytes(table_.begin() + start, table_.begin() + start + count);
}

int OpenSourceFile(const std::string& path, bool deviceToo) {
    nvx::files::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return -1;
    struct stat info {};
    const bool usable =
        ::fstat(fd.get(), &info) == 0 && (S_ISREG(info.st_mode) || (deviceToo && S_ISCHR(info.st_mode)));
    if (!usable || ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return -1;
    return fd.release();
}

std::unique_ptr<FileMemory> FileMemory::Open(const std::string& path, std::uint64_t windowOffset,
                                             std::string description, bool deviceToo) {
    nvx::files::UniqueFd fd(OpenSourceFile(path, deviceToo));
    if (!fd)
        return nullptr;
    return std::unique_ptr<FileMemory>(new FileMemory(std::move(fd), windowOffset, std::move(description)));
}

FileMemory::FileMemory(nvx::files::UniqueFd fd, std::uint64_t windowOffset, std::string description)
    : fd_(std::move(fd)), windowOffset_(windowOffset), description_(std::move(description)) {}

FileMemory::~FileMemory() = default;

namespace {

// Reads up to `length` bytes at `offset` into `data`, stopping early at the end of the file or on
// an error; the count read.
std::size_t ReadInto(int fd, std::uint64_t offset, std::uint8_t* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, data + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

Bytes ReadAt(int fd, std::uint64_t offset, std::size_t length) {
    Bytes bytes(length);
    bytes.resize(ReadInto(fd, offset, bytes.data(), length));
    return bytes;
}

}  // namespace

const Bytes* FileMemory::ScanWindow() {
    if (!window_) {
        // Read into memory that is neither cleared nor touched beyond what the read fills: a dump
        // file is a few KiB, and clearing the whole window was most of a short run's work.
        const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kScanWindowSize]);
        const std::size_t read = ReadInto(fd_.get(), windowOffset_, buffer.get(), kScanWindowSize);
        if (read == 0)
            return nullptr;
        // A short dump file: the rest of the window reads as zero. The anchor is never zeros, and
        // an entry point gives its length in one byte, so 256 zeros past the end read as the
        // whole window's would.
        Bytes window(std::min(kScanWindowSize, read + 256), 0);
        std::copy_n(buffer.get(), read, window.begin());
        window_ = std::move(window);
    }
    return &*window_;
}

Bytes FileMemory::Read(std::uint64_t address, std::size_t length) {
    if (address > static_cast<std::uint64_t>(INT64_MAX) - length)
        return {};
    return ReadAt(fd_.get(), address, length);
}

}  // namespace nvx::smbios
