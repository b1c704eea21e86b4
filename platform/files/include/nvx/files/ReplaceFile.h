#pragma once
// Replacing a small file whole: the new bytes go to a fresh temporary file beside it (created with
// `mode`, so a secret is never readable by others, not even for a moment), reach the disk, and
// take the file's place in one rename. A crash leaves the old file or the new one, never a torn
// one; only an abandoned "<name>.tmp.XXXXXX" beside it, which IsAbandonedTemporary recognises.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace nvx::files {

// 0 on success, otherwise the errno of the step that failed (nothing is left behind then).
[[nodiscard]] int ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode);

// True for the name of a temporary file that ReplaceFile left when it was killed.
bool IsAbandonedTemporary(std::string_view name);

// Writes all of `bytes` to `fd`, going on after short writes and interruptions; false (errno set)
// when the descriptor takes no more.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

}  // namespace nvx::files
