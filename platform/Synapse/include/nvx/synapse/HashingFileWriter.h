#pragma once
// Writes a download to a file as it arrives and hashes it on a thread of its own, so that hashing
// (the costliest step) overlaps with receiving and writing. Memory stays bounded: the receiver
// waits when a few buffers are queued for the hasher.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nvx/synapse/Sha256.h"

namespace nvx::synapse {

class HashingFileWriter {
public:
    explicit HashingFileWriter(int fd);  // the descriptor stays the caller's
    ~HashingFileWriter();                // waits for the thread
    HashingFileWriter(const HashingFileWriter&) = delete;
    HashingFileWriter& operator=(const HashingFileWriter&) = delete;

    // Writes a piece and queues it for hashing; false when the write failed (errno in Error()).
    [[nodiscard]] bool Write(std::string_view piece);
    // Hashes what is queued and gives the SHA-256 of everything written.
    std::string Finish();
    int Error() const { return error_; }

private:
    void Run();
    void Hand();

    // A block small enough that the copy lands in the receiving core's cache beside the transfer's
    // own buffer, and the hasher finds it there: larger blocks spill to memory on every copy.
    static constexpr std::size_t kBufferBytes = 256 * 1024;
    static constexpr std::size_t kMaxQueued = 16;

    int fd_;
    int error_ = 0;
    Sha256 hasher_;
    std::string current_;  // filled by the receiver, then handed to the hasher
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::vector<std::string> spare_;  // hashed buffers, for reuse
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace nvx::synapse
