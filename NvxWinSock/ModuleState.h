#pragma once
// The state that every control of the module shares, for as long as the module is loaded: the
// sockets-layer record, the local bind address, the lookup buffers and the host-entry copies
// handed out by GotHost. It is not locked: the controls live on their host's one thread.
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

    // Keeps the first 15 characters (up to a NUL) of the text.
    void SetBindAddress(const std::string& text);
    const char* BindAddress() const { return bindAddress_; }

    // A new zero-filled 2048-byte block below 4 GiB that becomes the current lookup buffer;
    // null when memory is short.
    char* NewLookupBuffer();
    const char* CurrentLookupBuffer() const { return current_; }

    // A new 16-byte block holding the first 16 bytes of the current lookup buffer; its address,
    // or 0 when there is no buffer or memory is short.
    std::uint32_t CopyHostEntry();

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
    char bindAddress_[kBindAddressLength + 1] = {};
    std::vector<Block> lookupBuffers_;
    std::vector<Block> hostEntries_;
    char* current_ = nullptr;
};

}  // namespace nvxsock
