/*
 * Writes download bytes to a file descriptor on the caller's thread while a background thread
 * computes a SHA-256 of the same bytes. Write copies each written piece into fixed-size buffers,
 * and Hand queues each full buffer. Run hashes the queued buffers in order and returns the emptied
 * ones to spare_ for reuse. mutex_ and changed_ guard queue_, spare_ and closing_, while current_
 * is used only by the caller's thread. Finish, called at most once, flushes the last partial
 * buffer, stops the thread and returns the hex digest; the destructor stops the thread without
 * flushing current_.
 */
#include "nvx/synapse/HashingFileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nvx::synapse {

// The hashing thread starts here and waits on changed_ until a buffer is queued or closing is set.
HashingFileWriter::HashingFileWriter(int fd) : fd_(fd), thread_([this] { Run(); }) {
    current_.reserve(kBufferBytes);
}

// Run exits only once the queue is empty, so already queued buffers are still hashed before the
// join returns. joinable covers the case where Finish already joined.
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
        // The piece is fully written before any of it is hashed. EINTR retries, and a write of 0
        // counts as EIO. On failure none of the piece reaches the hash.
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // Fill each buffer exactly, so none grows past its reserve.
    for (std::string_view rest = piece; !rest.empty();) {
        // If current_ is 10 bytes short of kBufferBytes and the piece is 25 bytes, 10 are taken
        // and handed on, then 15 start the next buffer.
        const std::size_t take = std::min(rest.size(), kBufferBytes - current_.size());
        current_.append(rest.substr(0, take));
        rest.remove_prefix(take);
        if (current_.size() == kBufferBytes)
            Hand();
    }
    return true;
}

// Queues the filled buffer and goes on in a spare one, so buffers are reused, not reallocated.
void HashingFileWriter::Hand() {
    std::unique_lock lock(mutex_);
    // Blocks while kMaxQueued buffers are waiting, which bounds memory when hashing lags behind
    // the file writes.
    changed_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
    queue_.push_back(std::move(current_));
    // The moved-from string is set to a known empty state before it is used again.
    current_ = std::string();
    if (!spare_.empty()) {
        current_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        current_.reserve(kBufferBytes);
    }
    changed_.notify_all();
}

std::string HashingFileWriter::Finish() {
    // The last partial buffer is queued here; this Hand may block on a full queue.
    if (!current_.empty())
        Hand();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    return hasher_.HexDigest();
}

void HashingFileWriter::Run() {
    while (true) {
        std::string buffer;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
            // Returns only when closing is set and the queue is empty, so every handed buffer is
            // hashed.
            if (queue_.empty())
                return;
            buffer = std::move(queue_.front());
            queue_.pop_front();
        }
        // Wakes a Hand that is waiting for room in the queue.
        changed_.notify_all();
        hasher_.Update(buffer.data(), buffer.size());
        // clear keeps the capacity, so the spare needs no new allocation.
        buffer.clear();
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(buffer));
    }
}

}  // namespace nvx::synapse
