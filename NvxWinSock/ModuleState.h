#pragma once
// The state that every control of the module shares, for as long as the module is loaded: the
// sockets-layer record, the lookup buffers and the host-entry copies handed out by GotHost. It
// is not locked: the controls live on their host's one thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nvx/winsock/GlobalMemory.h"
#include "nvx/winsock/WinSock.h"

namespace nvxsock {

inline constexpr int kLookupBufferSize = 2048;
inline constexpr std::size_t kBindAddressLength = 15;  // characters; the text has 16 bytes

class ModuleState {
public:
    static ModuleState& Get();
    // Ends the state at the module's unload (Get makes a fresh one after).
    static void Destroy();

    // Starts the sockets layer asking for 1.1 and keeps its record. Anything but exactly 1.1
    // granted is a failure (the layer is stopped again).
    bool StartSockets();
    // Stops the layer when it was started, and frees the buffers and copies.
    void StopSockets();
    bool SocketsStarted() const { return started_; }
    const nvx::winsock::WSADATA& Record() const { return record_; }

    // A new zero-filled 2048-byte block below 4 GiB for one lookup; null when memory is short.
    // It stays allocated while the module is loaded: host entries point into it.
    char* NewLookupBuffer();

    // A new 16-byte block holding the first 16 bytes of `buffer` (one from NewLookupBuffer);
    // its address, or 0 when it is not such a buffer or memory is short.
    std::uint32_t CopyHostEntry(const char* buffer);

    // The first IPv4 address (network order) of a host-entry copy, when `hostent` is one that
    // CopyHostEntry handed out and its address list points into a lookup buffer.
    std::optional<std::uint32_t> FirstAddress(std::uint32_t hostent) const;

private:
    struct Block {
        nvx::winsock::HGLOBAL handle;
        char* address;
    };
    std::optional<Block> Allocate(std::size_t bytes);
    bool InLookupBuffer(std::uint32_t address, std::size_t bytes) const;
    void FreeBlocks();

    bool started_ = false;
    nvx::winsock::WSADATA record_{};
    std::vector<Block> lookupBuffers_;
    std::vector<Block> hostEntries_;
};

// The local address a control connects from: the first 15 characters (up to a NUL) of the
// text given to CreateSocket. Each control has its own.
class BindAddress {
public:
    void Set(const std::string& text);
    const char* c_str() const { return text_; }

private:
    char text_[kBindAddressLength + 1] = {};
};

}  // namespace nvxsock
