#include "nvx/synapse/HashingFileWriter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nvx::synapse {

HashingFileWriter::HashingFileWriter(int fd) : fd_(fd), thread_([this] { Run(); }) {}

HashingFileWriter::~HashingFileWriter() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool HashingFileWriter::Write(std::string_view piece) {
    for (std::string_view rest = piece; !rest.empty();) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
    const std::uint64_t whole = written_ / kWindowBytes * kWindowBytes;
    if (whole != ready_) {  // ready_ is only ever changed here, by this thread
        {
            std::lock_guard lock(mutex_);
            ready_ = whole;
        }
        changed_.notify_one();
    }
    return true;
}

std::string HashingFileWriter::Finish() {
    {
        std::lock_guard lock(mutex_);
        ready_ = written_;
        closing_ = true;
    }
    changed_.notify_one();
    thread_.join();
    if (readError_ != 0) {
        error_ = readError_;
        return {};
    }
    return hasher_.HexDigest();
}

void HashingFileWriter::Run() {
    while (true) {
        std::uint64_t end = 0;
        bool last = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return ready_ > hashed_ || closing_; });
            end = ready_;
            last = closing_;
        }
        if (!HashUpTo(end) || last)
            return;
    }
}

// Hashes the written bytes from hashed_ to `end`, one mapped window at a time.
bool HashingFileWriter::HashUpTo(std::uint64_t end) {
    while (hashed_ < end) {
        const std::uint64_t length = std::min(kWindowBytes, end - hashed_);
        void* window = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_,
                              static_cast<off_t>(hashed_));
        if (window == MAP_FAILED) {
            readError_ = errno;
            return false;
        }
        hasher_.Update(window, length);
        ::munmap(window, length);
        hashed_ += length;
    }
    return true;
}

}  // namespace nvx::synapse
