#pragma once
// An owned file descriptor (a file, a folder, a pipe's end, a socket), closed when its owner goes.
// The one owner class of the tree: a descriptor that is kept past the line that opened it is kept
// in one of these.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace nvx::files {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held (if any) and holds `fd`.
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now, for a caller that needs to know that the close succeeded (data written to a
    // file can first fail there): 0, or the errno.
    int Close() {
        if (fd_ < 0)
            return 0;
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

// A pipe whose both ends close on exec: 0, or the errno.
[[nodiscard]] inline int MakePipe(UniqueFd& reading, UniqueFd& writing) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    reading.reset(ends[0]);
    writing.reset(ends[1]);
    return 0;
}

}  // namespace nvx::files
