// The Vault transaction: its journal, commit, roll-back and recovery (VaultTransaction.h).
//
// The journal folder ".~qmvundo" at the Vault root holds the file "journal" and the moved-aside
// old files, numbered. The journal starts with a header line; then one line per change, written
// and synced before the change: "R <n> <name>" (the file <name> moves to <n>), "C <name>" (the
// file <name> is created). A line without its end was cut before its change happened. Rolling
// back walks the lines backwards: a numbered file that is there goes back to its name, a created
// file is deleted; a line whose change never happened finds nothing to do, so a roll-back that is
// itself cut short can simply run again. The transaction's process holds an flock on the journal
// folder: a folder nobody holds belongs to a dead process.
#include "Journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "Handles.h"
#include "Housekeeping.h"
#include "VaultPath.h"
#include "nvx/files/UniqueFd.h"
#include "nvx/qmvault/VaultTransaction.h"

namespace nvx::qmvault {
namespace {

constexpr const char* kJournalFolder = ".~qmvundo";
constexpr const char* kJournalFile = "journal";
constexpr std::string_view kHeader = "QMVault journal 1\n";

struct Transaction {
    UniqueFd root;
    UniqueFd folder;   // the journal folder, locked
    UniqueFd journal;  // open for appending
    unsigned next = 0;
};

std::optional<Transaction>& Current() {
    static std::optional<Transaction> current;
    return current;
}

int32_t ErrnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

int32_t Announce(const std::string& line) {
    Transaction& t = *Current();
    errno = 0;
    if (!WriteAll(t.journal.get(), line + "\n") || ::fdatasync(t.journal.get()) != 0)
        return ErrnoOr(EIO);
    return 0;
}

std::string ReadAll(int fd) {
    std::string text;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
}

// The whole lines of the journal after its header, in order.
std::vector<std::string> JournalLines(int folder) {
    std::vector<std::string> lines;
    UniqueFd journal(::openat(folder, kJournalFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!journal.valid())
        return lines;
    const std::string text = ReadAll(journal.get());
    if (text.rfind(kHeader, 0) != 0)
        return lines;  // cut before its header was whole: nothing was changed yet
    for (size_t start = kHeader.size(), end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The Vault name a journal line is about.
std::string NameOf(const std::string& line) {
    if (line.rfind("R ", 0) == 0) {
        const size_t space = line.find(' ', 2);
        return space == std::string::npos ? line : line.substr(space + 1);
    }
    return line.size() > 2 ? line.substr(2) : line;
}

// Puts one journalled change back; false when it could not be.
bool Undo(int root, int folder, const std::string& line) {
    if (line.rfind("C ", 0) == 0) {
        const auto place = LocateFrom(root, line.substr(2));
        if (!place || !place->exists)
            return true;  // never created, or already gone
        struct stat info {};
        if (::fstatat(place->folder.get(), place->leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            return true;
        const bool gone = ::unlinkat(place->folder.get(), place->leaf.c_str(), 0) == 0;
        ::fsync(place->folder.get());
        return gone;
    }
    if (line.rfind("R ", 0) == 0) {
        const size_t space = line.find(' ', 2);
        if (space == std::string::npos)
            return false;
        const std::string number = line.substr(2, space - 2), name = NameOf(line);
        struct stat info {};
        if (::fstatat(folder, number.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return true;  // never moved, or already back
        const auto place = LocateFrom(root, name);
        if (!place)
            return false;
        const bool back = ::renameat(folder, number.c_str(), place->folder.get(), place->leaf.c_str()) == 0;
        ::fsync(place->folder.get());
        return back;
    }
    return false;
}

// Rolls back the journal in `folder` (locked by us); the names that could not be put back.
std::vector<std::string> Undo(int root, int folder) {
    SetListingCache(false);  // the journal's moves bypass the kept listings
    std::vector<std::string> failed;
    const auto lines = JournalLines(folder);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!Undo(root, folder, *it))
            failed.push_back(NameOf(*it));
    return failed;
}

// Empties the journal folder (the journal first: from then on the state is final) and removes it.
void RemoveJournalFolder(int root, int folder) {
    if (::unlinkat(folder, kJournalFile, 0) == 0)
        ::fsync(folder);
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr) {
        ::rewinddir(dir);
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(dir);
        for (const auto& name : names) ::unlinkat(folder, name.c_str(), 0);
    } else if (copy >= 0) {
        ::close(copy);
    }
    ::unlinkat(root, kJournalFolder, AT_REMOVEDIR);
    ::fsync(root);
}

// The journal folder, opened and locked by us; nothing when another process holds it (errno
// EBUSY) or it cannot be opened. With `create` it is made when missing.
UniqueFd LockJournalFolder(int root, bool create) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (create && ::mkdirat(root, kJournalFolder, 0700) != 0 && errno != EEXIST)
            return UniqueFd();
        UniqueFd folder(::openat(root, kJournalFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid())
            return UniqueFd();
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            errno = EBUSY;
            return UniqueFd();
        }
        // A process that finished its own just removed it: the lock is on a folder without a name.
        struct stat mine {
        }, named{};
        if (::fstat(folder.get(), &mine) == 0 && mine.st_nlink > 0 &&
            ::fstatat(root, kJournalFolder, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
            return folder;
        if (!create)
            return UniqueFd();
    }
    errno = EBUSY;
    return UniqueFd();
}

std::vector<std::string> EndTransaction(bool rollBack) {
    Transaction& t = *Current();
    std::vector<std::string> failed;
    if (rollBack)
        failed = Undo(t.root.get(), t.folder.get());
    if (failed.empty())
        RemoveJournalFolder(t.root.get(), t.folder.get());
    SetListingCache(false);
    Current().reset();  // closing the folder gives its lock back
    return failed;
}

}  // namespace

bool InTransaction() {
    return Current().has_value();
}

int32_t MoveAside(int folder, const std::string& leaf, const std::string& name) {
    Transaction& t = *Current();
    const std::string number = std::to_string(t.next++);
    if (const int32_t failure = Announce("R " + number + " " + name); failure != 0)
        return failure;
    errno = 0;
    if (::renameat(folder, leaf.c_str(), t.folder.get(), number.c_str()) != 0)
        return ErrnoOr(EIO);
    ::fsync(t.folder.get());
    NoteEntryRemoved(folder, leaf);
    return 0;
}

int32_t AnnounceCreate(const std::string& name) {
    return Announce("C " + name);
}

void RecoverAbandonedJournal(int root) {
    struct stat info {};
    if (InTransaction() || ::fstatat(root, kJournalFolder, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    UniqueFd folder = LockJournalFolder(root, false);
    if (folder.valid() && Undo(root, folder.get()).empty())
        RemoveJournalFolder(root, folder.get());
}

int32_t BeginVaultTransaction() {
    std::lock_guard guard(LibraryLock());
    if (InTransaction())
        return EBUSY;
    const auto path = VaultRoot();
    if (!path)
        return ErrnoOr(ENOENT);
    UniqueFd root(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return ErrnoOr(EIO);
    UniqueFd folder = LockJournalFolder(root.get(), true);
    if (!folder.valid())
        return ErrnoOr(EIO);
    // Whatever a dead process left goes back first.
    if (!Undo(root.get(), folder.get()).empty())
        return EIO;
    RemoveJournalFolder(root.get(), folder.get());
    folder = LockJournalFolder(root.get(), true);
    if (!folder.valid())
        return ErrnoOr(EIO);
    UniqueFd journal(::openat(folder.get(), kJournalFile,
                              O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    errno = 0;
    if (!journal.valid() || !WriteAll(journal.get(), kHeader) || ::fdatasync(journal.get()) != 0 ||
        ::fsync(folder.get()) != 0) {
        const int32_t failure = ErrnoOr(EIO);
        RemoveJournalFolder(root.get(), folder.get());
        return failure;
    }
    // The writes inside skip their per-folder clean-up: it happens here, once.
    RemoveAbandonedTempsEverywhere(root.get());
    Current() = Transaction{std::move(root), std::move(folder), std::move(journal), 0};
    SetListingCache(true);
    return 0;
}

int32_t CommitVaultTransaction() {
    std::lock_guard guard(LibraryLock());
    if (!InTransaction())
        return EINVAL;
    // The journal's removal is the moment the new files become the Vault's.
    errno = 0;
    const int folder = Current()->folder.get();
    if (::unlinkat(folder, kJournalFile, 0) != 0 || ::fsync(folder) != 0)
        return ErrnoOr(EIO);
    EndTransaction(false);
    return 0;
}

std::vector<std::string> RollBackVaultTransaction() {
    std::lock_guard guard(LibraryLock());
    if (!InTransaction())
        return {};
    return EndTransaction(true);
}

void RecoverVault() {
    std::lock_guard guard(LibraryLock());
    const auto path = VaultFolder();
    if (!path)
        return;
    UniqueFd root(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.valid())
        OpenVault(root.get(), *path);
}

}  // namespace nvx::qmvault
