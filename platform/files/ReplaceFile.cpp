/*
 * Replaces a file by writing a randomly named temporary in the same folder, syncing it, and
 * renaming it over the target, all through one open folder descriptor. ReplaceFileWith drives
 * these steps around a writer callback, and ReplaceFile supplies a writer that puts a fixed buffer
 * out through WriteAll. CreateTemporary draws names from RandomSuffix until one is free, and
 * IsAbandonedTemporary recognises the shape of those names.
 */
#include "nvx/files/ReplaceFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "nvx/files/UniqueFd.h"

namespace nvx::files {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp.";
constexpr std::size_t kRandomLength = 6;
// After 100 names that are all taken, creation gives up with EEXIST.
constexpr int kNameAttempts = 100;

// Six random letters and digits, as mkstemp would pick.
std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLength] = {};
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    std::string suffix;
    // kLetters has 62 characters, so a byte of 200 picks index 200 % 62 = 14, which is 'O'. Bytes
    // that getrandom did not fill stay zero and give 'A'.
    for (unsigned char byte : random) suffix += kLetters[byte % (sizeof kLetters - 1)];
    return suffix;
}

// A new file beside the target in `folder`: a random name, created exclusively, no link followed.
// 0 with `file` and `name` set, or the errno.
int CreateTemporary(int folder, const std::string& target, mode_t mode, UniqueFd& file, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = target + std::string(kTemporaryMark) + RandomSuffix();
        // O_EXCL fails on any existing name, a link included, and & 0777 drops the set-id and
        // sticky bits.
        file.reset(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode & 0777));
        if (file)
            return 0;
        // Only a taken name is retried; any other error ends the attempts.
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would loop forever, so it counts as a full disk.
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode, ModeRule rule) {
    return ReplaceFileWith(
        path, [bytes](int fd) { return WriteAll(fd, bytes) ? 0 : (errno ? errno : EIO); }, mode, rule);
}

int ReplaceFileWith(const std::string& path, const ContentWriter& write, mode_t mode, ModeRule rule) {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    // A path such as "dir/" has an empty file name. That case, and "." or "..", name a folder
    // rather than a file to replace.
    if (name.empty() || name == "." || name == "..")
        return EISDIR;
    const std::filesystem::path parent = target.parent_path();
    // A bare name has no parent, so the current folder is opened.
    const UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    UniqueFd file;
    std::string temporary;
    if (const int error = CreateTemporary(folder.get(), name, mode, file, temporary); error != 0)
        return error;
    // The temporary goes on every failure, a writer that throws included.
    bool renamed = false;
    // Declared after folder and temporary, Removal is destroyed before them and can still use
    // both, on every return and on an exception from the writer.
    struct Removal {
        const UniqueFd& folder;
        const std::string& name;
        const bool& renamed;
        ~Removal() {
            if (!renamed)
                ::unlinkat(folder.get(), name.c_str(), 0);
        }
    } removal{folder, temporary, renamed};
    int error = 0;
    // With withUmask the mode given to openat already applies, less the umask. Only the exact rule
    // sets the bits again, because openat's mode is reduced by the umask.
    if (rule == ModeRule::exact && ::fchmod(file.get(), mode & 0777) != 0)
        error = errno;
    if (error == 0)
        error = write(file.get());
    if (error == 0 && ::fsync(file.get()) != 0)
        error = errno;
    // Close runs whatever happened before, and always before the rename. Its error counts only
    // when nothing failed earlier, since a deferred write error can surface there.
    if (const int closed = file.Close(); error == 0)
        error = closed;
    // Both names are resolved in the same folder handle, so the target is replaced in one rename.
    if (error == 0 && ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0)
        error = errno;
    if (error != 0)
        return error;
    // Set only after a successful rename, so Removal skips the unlink: the temporary name no
    // longer exists by then.
    renamed = true;
    ::fsync(folder.get());  // the rename itself reaches the disk
    // The folder sync's result is not reported, because the new file is already in place.
    return 0;
}

bool IsAbandonedTemporary(std::string_view name) {
    const auto mark = name.rfind(kTemporaryMark);
    // The part after the last ".tmp." must be exactly six characters, as in "a.txt.tmp.Ab12Cd": 16
    // - 5 - 5 = 6. Only its length is checked, not its letters.
    return mark != std::string_view::npos && name.size() - mark - kTemporaryMark.size() == kRandomLength;
}

}  // namespace nvx::files
