#include "nvx/registry/HiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "nvx/registry/RegText.h"

namespace nvx::registry {
namespace {

// Far beyond any real hive; a bigger file is not ours.
constexpr off_t kMaxHiveSize = 64 * 1024 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

LONG CodeForErrno(int error, LONG fallback) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        default:
            return fallback;
    }
}

Status Failure(LONG code, const std::filesystem::path& file, const std::string& what) {
    return Status{code, "registry hive " + file.string() + ": " + what};
}

Status SystemFailure(int error, LONG fallback, const std::filesystem::path& file, const std::string& doing) {
    return Failure(CodeForErrno(error, fallback), file, doing + ": " + std::strerror(error));
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

HiveFile::HiveFile(std::filesystem::path file, std::string rootName, bool privateToUser)
    : file_(std::move(file)), rootName_(std::move(rootName)), private_(privateToUser) {}

Status HiveFile::Load(std::unique_ptr<Key>& root) const {
    FileDescriptor fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            root = std::make_unique<Key>(rootName_);
            return {};
        }
        return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be opened");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be read");
    if (!S_ISREG(info.st_mode))
        return Failure(ERROR_BADDB, file_, "is not a regular file; it is left untouched");
    if (info.st_size > kMaxHiveSize)
        return Failure(ERROR_BADDB, file_, "is too large to be a hive; it is left untouched");

    std::string text;
    char buffer[65536];
    while (true) {
        const auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemFailure(errno, ERROR_CANTREAD, file_, "cannot be read");
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > static_cast<std::size_t>(kMaxHiveSize))
            return Failure(ERROR_BADDB, file_, "is too large to be a hive; it is left untouched");
    }
    auto parsed = ParseRegText(text, rootName_);
    if (!parsed.root)
        return Failure(ERROR_BADDB, file_,
                       "is not a registry hive (line " + std::to_string(parsed.errorLine) + ": " +
                           parsed.error + "); it is left untouched");
    root = std::move(parsed.root);
    return {};
}

Status HiveFile::Update(const Change& change) const {
    std::error_code error;
    const auto folder = file_.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error)
            return Failure(CodeForErrno(error.value(), ERROR_CANTWRITE), file_,
                           "its folder cannot be created: " + error.message());
        if (private_)
            ::chmod(folder.c_str(), 0700);
    }

    const auto lockPath = file_.string() + ".lock";
    FileDescriptor lock(
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, private_ ? 0600 : 0644));
    if (lock.get() < 0)
        return SystemFailure(errno, ERROR_CANTWRITE, file_, "its lock file cannot be opened");
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return SystemFailure(errno, ERROR_CANTWRITE, file_, "cannot be locked");
    }

    std::unique_ptr<Key> root;
    if (auto status = Load(root); !status.ok())
        return status;
    bool modified = false;
    if (const LONG code = change(*root, modified); code != ERROR_SUCCESS)
        return Status{code, {}};
    if (!modified)
        return {};
    return Write(*root);
    // The lock goes with the descriptor.
}

Status HiveFile::Write(const Key& root) const {
    mode_t mode = private_ ? 0600 : 0644;
    if (struct stat info{}; ::stat(file_.c_str(), &info) == 0)
        mode = info.st_mode & 07777;

    // A hive that could not be read back is never written.
    const auto text = FormatRegText(root, rootName_);
    if (text.size() > static_cast<std::size_t>(kMaxHiveSize))
        return Failure(ERROR_CANTWRITE, file_, "the change would make it larger than a hive may be");

    std::string tempPath = file_.string() + ".XXXXXX";
    FileDescriptor temp(::mkostemp(tempPath.data(), O_CLOEXEC));
    if (temp.get() < 0)
        return SystemFailure(errno, ERROR_CANTWRITE, file_, "a temporary file cannot be created");

    const bool written =
        ::fchmod(temp.get(), mode) == 0 && WriteAll(temp.get(), text) && ::fsync(temp.get()) == 0;
    const int writeError = errno;
    if (!written || ::close(temp.release()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(tempPath.c_str());
        return SystemFailure(error, ERROR_CANTWRITE, file_, "cannot be written");
    }
    if (::rename(tempPath.c_str(), file_.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        return SystemFailure(error, ERROR_CANTWRITE, file_, "cannot be replaced");
    }
    // Make the rename itself durable.
    const auto folder = file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
    if (FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.get() >= 0)
        ::fsync(dir.get());
    return {};
}

}  // namespace nvx::registry
