#pragma once
// Writes a download to a file as it arrives and hashes it on a thread of its own. The receiver
// does what `curl -o` does (the socket's bytes go straight to the file) and nothing more; the hasher
// reads what was written back from the page cache through a window mapped over the file, so no
// byte is copied twice and the hash is of the stored bytes. Memory stays bounded by the window.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "nvx/synapse/Sha256.h"

namespace nvx::synapse {

class HashingFileWriter {
public:
    // The descriptor stays the caller's; it must be open for reading and writing, at offset 0.
    explicit HashingFileWriter(int fd);
    ~HashingFileWriter();  // waits for the thread
    HashingFileWriter(const HashingFileWriter&) = delete;
    HashingFileWriter& operator=(const HashingFileWriter&) = delete;

    // Writes a piece; false when the write failed (errno in Error()).
    bool Write(std::string_view piece);
    // Hashes what is not hashed yet and gives the SHA-256 of everything written; empty when the
    // file could not be read back (errno in Error()).
    std::string Finish();
    int Error() const { return error_; }

private:
    void Run();
    bool HashUpTo(std::uint64_t end);

    // A multiple of the page size, so that every window starts at an offset mmap accepts.
    static constexpr std::uint64_t kWindowBytes = 4 * 1024 * 1024;

    int fd_;
    int error_ = 0;      // the receiver's write error
    int readError_ = 0;  // the hasher's, set before the thread ends
    std::uint64_t written_ = 0;
    Sha256 hasher_;
    std::uint64_t hashed_ = 0;  // the hasher's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t ready_ = 0;  // whole windows written, for the hasher
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace nvx::synapse
