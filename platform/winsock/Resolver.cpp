// Host-name lookups on one resolver thread, in the order they were asked for. The thread builds
// the host entry for the caller's buffer address; the bytes are copied into the buffer on the
// pump's thread just before the completion message is dispatched, so the buffer is only ever
// written by the thread that owns it, and a cancelled lookup never touches it.
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Internal.h"

namespace nvx::winsock {

namespace {

// buffer and length are the caller's; the buffer is written only by the dispatch action, on the
// pump's thread.
struct Task {
    HANDLE id;
    HWND window;
    UINT message;
    std::string name;
    char* buffer;
    int length;
};

struct Result {
    std::vector<char> bytes;  // the host entry as it goes into the buffer
    unsigned length = 0;      // bytes used, or needed when they do not fit
    int error = 0;
};

void Put32(std::vector<char>& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The host entry of `name` laid out for a buffer at `base`: the 16-byte entry, an empty alias
// list, the address list, the addresses, the official name.
Result Resolve(const std::string& name, std::uintptr_t base, int capacity) {
    Result r;
    // Only IPv4 addresses are asked for, along with the canonical name. SOCK_STREAM keeps
    // getaddrinfo from returning each address once per socket type.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        // errno is read right after getaddrinfo, so EAI_SYSTEM maps the real cause.
        r.error = ErrorFromAddrInfo(rc, errno);
        return r;
    }
    std::vector<std::uint32_t> addresses;  // network order
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET)
            continue;
        const auto ip = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        // Duplicate addresses are dropped, keeping the order of first appearance.
        if (std::find(addresses.begin(), addresses.end(), ip) == addresses.end())
            addresses.push_back(ip);
    }
    // The canonical name of the first result is used, or the name asked for when there is none.
    const std::string official = list->ai_canonname ? list->ai_canonname : name;
    freeaddrinfo(list);
    if (addresses.empty()) {
        r.error = WSANO_DATA;
        return r;
    }

    // Layout example with two addresses and the official name "host": alias list at 16, address
    // list at 20, addresses at 32, name at 40, 45 bytes in total. The alias list is a single null
    // slot, and the address list holds one slot per address plus a null slot.
    const std::size_t aliasList = sizeof(HOSTENT32);
    const std::size_t addrList = aliasList + 4;
    const std::size_t addrs = addrList + (addresses.size() + 1) * 4;
    const std::size_t nameAt = addrs + addresses.size() * 4;
    const std::size_t total = nameAt + official.size() + 1;
    // WSAMAKEASYNCREPLY keeps only 16 bits of length, hence the clamp. On WSAENOBUFS the length
    // tells the caller how large a buffer is needed.
    r.length = static_cast<unsigned>(std::min<std::size_t>(total, 0xFFFF));
    if (total > static_cast<std::size_t>(capacity)) {
        r.error = WSAENOBUFS;
        return r;
    }
    r.bytes.assign(total, '\0');
    // Every pointer is a 32-bit address inside the caller's buffer, computed from base.
    // WSAAsyncGetHostByName only accepts buffers that end below 4 GiB.
    const auto at = [base](std::size_t offset) { return static_cast<std::uint32_t>(base + offset); };
    HOSTENT32 entry{at(nameAt), at(aliasList), AF_INET, 4, at(addrList)};
    std::memcpy(r.bytes.data(), &entry, sizeof entry);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Each address-list slot points at its own 4-byte address. The final slot and the alias
        // slot stay zero from the assign above, which ends both lists.
        Put32(r.bytes, addrList + i * 4, at(addrs + i * 4));
        std::memcpy(r.bytes.data() + addrs + i * 4, &addresses[i], 4);
    }
    std::memcpy(r.bytes.data() + nameAt, official.c_str(), official.size() + 1);
    return r;
}

class Resolver {
public:
    // Handles count up from 1 and skip 0 on wrap, since 0 is the failure return. The worker thread
    // starts with the first lookup. live_ holds the handles neither cancelled nor claimed yet.
    HANDLE Start(HWND window, UINT message, const char* name, char* buffer, int length) {
        std::lock_guard lock(mutex_);
        if (++next_ == 0)
            ++next_;
        const HANDLE id = next_;
        live_.insert(id);
        tasks_.push_back(Task{id, window, message, name, buffer, length});
        if (!running_) {
            std::thread([this] { Run(); }).detach();
            running_ = true;
        }
        wake_.notify_one();
        return id;
    }

    // After removal, a still-queued task is skipped, and a result already posted is dropped by its
    // action. Returns false for handles already claimed, cancelled or never issued.
    bool Cancel(HANDLE id) {
        std::lock_guard lock(mutex_);
        return live_.erase(id) != 0;
    }

    // A lookup already running still finishes, but its claim then fails, so its message is dropped
    // and its buffer is left untouched.
    void CancelAll() {
        std::lock_guard lock(mutex_);
        live_.clear();
        tasks_.clear();
    }

private:
    // Claiming and cancelling are the same erase, so for any handle exactly one of them succeeds:
    // either the buffer is written or the cancel returns 0.
    bool Claim(HANDLE id) { return Cancel(id); }

    bool IsLive(HANDLE id) {
        std::lock_guard lock(mutex_);
        return live_.count(id) != 0;
    }

    [[noreturn]] void Run() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // A task cancelled while still queued is skipped without a lookup.
            if (!IsLive(task.id))
                continue;
            // The lookup runs outside the lock, so Start and Cancel never wait on a slow resolver.
            auto result = std::make_shared<Result>(
                Resolve(task.name, reinterpret_cast<std::uintptr_t>(task.buffer), task.length));
            // wParam carries the task handle; lParam packs the length and the error.
            const LPARAM reply = WSAMAKEASYNCREPLY(result->length, static_cast<unsigned>(result->error));
            const bool posted = detail::PostWithAction(task.window, task.message, task.id, reply,
                                                       [this, id = task.id, buffer = task.buffer, result] {
                                                           // Runs on the pump's thread. If Cancel has already
                                                           // won, the message is dropped and the buffer stays
                                                           // untouched.
                                                           if (!Claim(id))
                                                               return false;
                                                           // Failed lookups have no bytes, so only the message
                                                           // reports them.
                                                           if (!result->bytes.empty())
                                                               std::memcpy(buffer, result->bytes.data(),
                                                                           result->bytes.size());
                                                           return true;
                                                       });
            // The window is gone, so the handle is removed and no longer counts as live.
            if (!posted)
                Cancel(task.id);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::set<HANDLE> live_;
    HANDLE next_ = 0;
    bool running_ = false;
};

Resolver& TheResolver() {
    static auto* resolver = new Resolver;  // its thread runs until the process ends
    return *resolver;
}

}  // namespace

namespace detail::lookups {
void CancelAll() {
    TheResolver().CancelAll();
}
}  // namespace detail::lookups

HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buffer, int length) {
    if (!detail::Started()) {
        WSASetLastError(WSANOTINITIALISED);
        return 0;
    }
    // The buffer must end below 4 GiB because the host entry holds 32-bit pointers into it.
    if (!name || !buffer || length <= 0 ||
        reinterpret_cast<std::uintptr_t>(buffer) + static_cast<std::uintptr_t>(length) > 0xFFFFFFFFu) {
        WSASetLastError(WSAEFAULT);
        return 0;
    }
    // A buffer smaller than the entry itself is refused at once instead of failing later on the
    // resolver thread.
    if (length < static_cast<int>(sizeof(HOSTENT32))) {
        WSASetLastError(WSAENOBUFS);
        return 0;
    }
    if (!IsWindow(window)) {
        WSASetLastError(WSAEINVAL);
        return 0;
    }
    // Returns a nonzero handle; the result arrives later as the window's message.
    return TheResolver().Start(window, message, name, buffer, length);
}

int WSACancelAsyncRequest(HANDLE task) {
    // Succeeds only while the handle is live. Finished, cancelled or unknown handles give
    // SOCKET_ERROR with WSAEINVAL.
    if (TheResolver().Cancel(task))
        return 0;
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
}

}  // namespace nvx::winsock
