#pragma once
// Replacing a file whole: the new bytes go to a fresh temporary file beside it, reach the disk, and
// take the file's place in one rename. A crash leaves the old file or the new one, never a torn
// one; only an abandoned "<name>.tmp.XXXXXX" beside it, which IsAbandonedTemporary recognises.
//
// The temporary gets a random name and is created exclusively without following a link, in the
// folder held open by a handle: a link or file planted under any name beside the target is never
// written through, and a folder renamed meanwhile does not move the write elsewhere. The target
// itself is replaced, not written through, so a link there is replaced by the file.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace nvx::files {

// How the new file's permission bits are set: `mode` as a new file gets it (less the umask), or
// exactly `mode` (to keep an existing file's). Set-id and sticky bits are never given.
enum class ModeRule { withUmask, exact };

// Writes the whole content to the open temporary `fd`; 0 or the errno of the failure.
using ContentWriter = std::function<int(int fd)>;

// 0 on success, otherwise the errno of the step that failed (nothing is left behind then).
[[nodiscard]] int ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                              ModeRule rule = ModeRule::withUmask);
[[nodiscard]] int ReplaceFileWith(const std::string& path, const ContentWriter& write, mode_t mode = 0644,
                                  ModeRule rule = ModeRule::withUmask);

// True for the name of a temporary file that ReplaceFile left when it was killed.
bool IsAbandonedTemporary(std::string_view name);

// Writes all of `bytes` to `fd`, going on after short writes and interruptions; false (errno set)
// when the descriptor takes no more.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

}  // namespace nvx::files
