/*
 * Keeps the module-wide singleton that starts and stops the sockets layer and owns the
 * global-memory blocks used for name lookups. A control takes a buffer from NewLookupBuffer and
 * the layer fills it. CopyHostEntry then copies the host entry's head into a block of its own and
 * hands out that block's address. FirstAddress later follows the copy's address list only when
 * each pointer lands inside a known lookup buffer. Every block stays locked and listed until
 * FreeBlocks releases them all at StopSockets.
 */
#include "ModuleState.h"

#include <algorithm>
#include <cstring>

namespace nvxsock {

namespace ws = nvx::winsock;

namespace {
// Held by pointer so that its end is ordered by the module's unload, not by static destruction.
ModuleState* instance = nullptr;
}  // namespace

// Created on first use; after Destroy, the next call creates a fresh, unstarted state.
ModuleState& ModuleState::Get() {
    if (!instance)
        instance = new ModuleState;
    return *instance;
}

void ModuleState::Destroy() {
    delete instance;
    instance = nullptr;
}

// A second call after a successful start returns true without starting again, so each WSAStartup
// is matched by one WSACleanup.
bool ModuleState::StartSockets() {
    if (started_)
        return true;
    if (ws::WSAStartup(ws::MAKEWORD(1, 1), &record_) != 0)
        return false;
    // A layer that granted a different version is stopped at once, so started_ stays false and
    // StopSockets will not stop it a second time.
    if (record_.wVersion != ws::MAKEWORD(1, 1)) {
        ws::WSACleanup();
        return false;
    }
    started_ = true;
    return true;
}

void ModuleState::StopSockets() {
    if (started_)
        ws::WSACleanup();
    started_ = false;
    FreeBlocks();
}

void BindAddress::Set(const std::string& text) {
    // Zeroing first and copying at most 15 characters keeps the 16th byte NUL, so a longer text is
    // cut to its first 15 characters.
    std::memset(text_, 0, sizeof text_);
    std::strncpy(text_, text.c_str(), kBindAddressLength);
}

std::optional<ModuleState::Block> ModuleState::Allocate(std::size_t bytes) {
    // Moveable and zero-filled; locked at once and kept locked until FreeBlocks, so the address
    // handed out stays valid.
    const ws::HGLOBAL handle = ws::GlobalAlloc(ws::GMEM_MOVEABLE | ws::GMEM_ZEROINIT, bytes);
    if (!handle)
        return std::nullopt;
    auto* address = static_cast<char*>(ws::GlobalLock(handle));
    if (!address) {
        ws::GlobalFree(handle);
        return std::nullopt;
    }
    return Block{handle, address};
}

char* ModuleState::NewLookupBuffer() {
    const auto block = Allocate(kLookupBufferSize);
    if (!block)
        return nullptr;
    lookupBuffers_.push_back(*block);
    return block->address;
}

std::uint32_t ModuleState::CopyHostEntry(const char* buffer) {
    // Only a pointer that NewLookupBuffer handed out is copied; a null buffer matches no block.
    const bool ours = std::any_of(lookupBuffers_.begin(), lookupBuffers_.end(),
                                  [buffer](const Block& b) { return b.address == buffer; });
    if (!buffer || !ours)
        return 0;
    const auto block = Allocate(sizeof(ws::HOSTENT32));
    if (!block)
        return 0;
    std::memcpy(block->address, buffer, sizeof(ws::HOSTENT32));
    hostEntries_.push_back(*block);
    // The copy's address narrowed to 32 bits is the handle that FirstAddress later searches for.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block->address));
}

bool ModuleState::InLookupBuffer(std::uint32_t address, std::size_t bytes) const {
    return std::any_of(lookupBuffers_.begin(), lookupBuffers_.end(), [&](const Block& b) {
        const auto start = reinterpret_cast<std::uintptr_t>(b.address);
        // The whole range must lie inside one 2048-byte buffer. For a buffer at 0x1000, address
        // 0x17FC with 4 bytes passes because it ends at 0x1800, while 0x17FD fails.
        return address >= start && address + bytes <= start + kLookupBufferSize;
    });
}

std::optional<std::uint32_t> ModuleState::FirstAddress(std::uint32_t hostent) const {
    const auto copy = std::find_if(hostEntries_.begin(), hostEntries_.end(), [hostent](const Block& b) {
        return reinterpret_cast<std::uintptr_t>(b.address) == hostent;
    });
    if (copy == hostEntries_.end())
        return std::nullopt;
    ws::HOSTENT32 entry;
    std::memcpy(&entry, copy->address, sizeof entry);
    // Only an IPv4 entry with 4-byte addresses is followed, and only when its list pointer lies
    // inside a lookup buffer.
    if (entry.h_addrtype != AF_INET || entry.h_length != 4 || !InLookupBuffer(entry.h_addr_list, 4))
        return std::nullopt;
    std::uint32_t first = 0;
    // Reads the list's first pointer and checks that too before reading the 4 address bytes it
    // points at.
    std::memcpy(&first, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry.h_addr_list)), 4);
    if (!InLookupBuffer(first, 4))
        return std::nullopt;
    std::uint32_t ip = 0;
    std::memcpy(&ip, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first)), 4);
    return ip;
}

void ModuleState::FreeBlocks() {
    // Allocate locked every block, so each is unlocked before it is freed.
    for (const auto* list : {&lookupBuffers_, &hostEntries_})
        for (const Block& b : *list) {
            ws::GlobalUnlock(b.handle);
            ws::GlobalFree(b.handle);
        }
    lookupBuffers_.clear();
    hostEntries_.clear();
}

}  // namespace nvxsock
