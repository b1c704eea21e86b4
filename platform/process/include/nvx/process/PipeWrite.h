#pragma once
// Writing to a child's pipe, whose reader may have gone: the write fails (EPIPE) instead of a
// SIGPIPE ending this program. The signal is blocked for the calling thread only while it writes,
// and one that the write raised is taken before it is unblocked.
#include <string_view>

namespace nvx::process {

// All of `bytes`, going on after short writes and interruptions; false when the pipe takes no more.
[[nodiscard]] bool WriteWithoutSigpipe(int fd, std::string_view bytes);

}  // namespace nvx::process
