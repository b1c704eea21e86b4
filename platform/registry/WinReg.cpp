/*
 * Implements the Win32 registry calls over hive files by turning each handle into an id in a
 * process-wide table of KeyRef entries (hive, path below its root, access rights, root flag); the
 * three predefined roots are known by fixed values and never stored. Every call looks up its
 * handle and then either reads a shared snapshot of the hive through FindKey, or passes a lambda
 * to Change, which runs it inside HiveFile::Update. Both hold a HiveAccess for the duration. Paths
 * are resolved again on each call, so a key removed behind a handle gives ERROR_KEY_DELETED. Hive
 * failures go through Report.
 */
#include "nvx/registry/WinReg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "nvx/platform/InvokingUser.h"
#include "nvx/platform/Settings.h"
#include "nvx/registry/HiveFile.h"

namespace nvx::registry {
namespace {

// The values Windows gives the predefined handles (sign-extended 32-bit numbers).
constexpr std::uintptr_t kClassesRoot = static_cast<std::uintptr_t>(std::intptr_t{-0x80000000LL});
// The roots are consecutive values, so HKEY_CURRENT_USER is one above HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE two above it.
constexpr std::uintptr_t kCurrentUser = kClassesRoot + 1;
constexpr std::uintptr_t kLocalMachine = kClassesRoot + 2;

enum class Hive { LocalMachine, CurrentUser };

// What an open handle stands for.
struct KeyRef {
    Hive hive = Hive::LocalMachine;
    std::vector<std::string> path;  // below the hive's root
    // KEY_ALL_ACCESS is what the predefined roots get from HandleTable::Find; opened keys carry
    // the access their caller asked for.
    REGSAM access = KEY_ALL_ACCESS;
    bool predefined = false;  // a root, which exists even when its hive is empty
};

// Under pkexec or sudo the user's hive is the invoking user's, and it is read and written as that
// user: what it creates is theirs, and root's rights never reach into their home.
class HiveAccess {
public:
    // The user's hive keeps an ActingAsInvokingUser alive for as long as this object lives, so
    // callers keep it in scope across the whole read or write; the machine hive does nothing.
    explicit HiveAccess(Hive hive) {
        if (hive == Hive::CurrentUser)
            asUser_.emplace();
    }

private:
    std::optional<platform::ActingAsInvokingUser> asUser_;
};

// The settings are loaded on each call, so a changed folder takes effect at the next registry
// call; only the user's hive is created private.
HiveFile FileOf(Hive hive) {
    const auto settings = platform::LoadSettings();
    if (hive == Hive::CurrentUser)
        return HiveFile(std::filesystem::path(settings.userRegistry) / "HKCU.reg", "HKEY_CURRENT_USER", true);
    return HiveFile(std::filesystem::path(settings.registry) / "HKLM.reg", "HKEY_LOCAL_MACHINE", false);
}

class HandleTable {
public:
    // Returns a copy, so the caller keeps a usable KeyRef after the lock is released and even if
    // the handle is closed meanwhile; the roots are answered without taking the lock.
    std::optional<KeyRef> Find(HKEY key) {
        const auto id = reinterpret_cast<std::uintptr_t>(key);
        if (id == kClassesRoot)
            return KeyRef{Hive::LocalMachine, {"Software", "Classes"}, KEY_ALL_ACCESS, true};
        if (id == kCurrentUser)
            return KeyRef{Hive::CurrentUser, {}, KEY_ALL_ACCESS, true};
        if (id == kLocalMachine)
            return KeyRef{Hive::LocalMachine, {}, KEY_ALL_ACCESS, true};
        std::lock_guard lock(mutex_);
        const auto it = keys_.find(id);
        if (it == keys_.end())
            return std::nullopt;
        return it->second;
    }

    // Ids start at 0x1000 and grow by 4 (0x1000, 0x1004, ...), far below the predefined values.
    HKEY Add(KeyRef ref) {
        std::lock_guard lock(mutex_);
        const auto id = next_;
        next_ += 4;  // never reused, so a stale handle can never reach another key
        keys_.emplace(id, std::move(ref));
        return reinterpret_cast<HKEY>(id);
    }

    // False for an unknown or already closed handle, which RegCloseKey reports as
    // ERROR_INVALID_HANDLE.
    bool Remove(HKEY key) {
        std::lock_guard lock(mutex_);
        return keys_.erase(reinterpret_cast<std::uintptr_t>(key)) > 0;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uintptr_t, KeyRef> keys_;
    std::uintptr_t next_ = 0x1000;
};

// A function-local static, built on first use.
HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// Only failures with a message overwrite it; a later success leaves the old message in place.
thread_local std::string lastErrorMessage;

// Passes the code through unchanged. Each distinct message is printed to standard error once per
// process, while every failure still updates this thread's last message.
LONG Report(const Status& status) {
    if (!status.ok() && !status.message.empty()) {
        lastErrorMessage = status.message;
        static std::mutex mutex;
        static std::set<std::string> reported;
        std::lock_guard lock(mutex);
        if (reported.insert(status.message).second)
            std::fprintf(stderr, "%s\n", status.message.c_str());
    }
    return status.code;
}

// Stands in for a root whose path is missing, e.g. HKEY_CLASSES_ROOT when the machine hive has no
// Software\Classes yet, so reads see an empty key.
const Key& EmptyKey() {
    static const Key empty;
    return empty;
}

// The key a handle stands for in a freshly read hive. A root exists even when its path does not.
LONG BaseKey(const KeyRef& ref, const Key& root, const Key*& base) {
    base = root.Find(ref.path);
    if (base)
        return ERROR_SUCCESS;
    if (!ref.predefined)
        return ERROR_KEY_DELETED;
    base = &EmptyKey();
    return ERROR_SUCCESS;
}

// The same for a change; a missing root path is created when `create` is set.
LONG BaseKeyForChange(const KeyRef& ref, Key& root, bool create, Key*& base, bool& modified) {
    base = root.Find(ref.path);
    if (base)
        return ERROR_SUCCESS;
    if (!ref.predefined)
        return ERROR_KEY_DELETED;
    if (!create)
        return ERROR_FILE_NOT_FOUND;
    base = &root;
    for (const auto& name : ref.path) base = &base->AddSubKey(name);
    modified = true;
    return ERROR_SUCCESS;
}

// Reads the hive of `ref` (its kept parse while the file is unchanged) and finds the key `subKey`
// below it.
LONG FindKey(const KeyRef& ref, const char* subKey, std::shared_ptr<const Key>& root, const Key*& key) {
    const auto path = SplitKeyPath(subKey);
    if (!path)
        return ERROR_BAD_PATHNAME;
    const HiveAccess access(ref.hive);
    if (const LONG code = Report(FileOf(ref.hive).Snapshot(root)); code != ERROR_SUCCESS)
        return code;
    const Key* base = nullptr;
    if (const LONG code = BaseKey(ref, *root, base); code != ERROR_SUCCESS)
        return code;
    key = base->Find(*path);
    return key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG Change(const KeyRef& ref, const HiveFile::Change& change) {
    const HiveAccess access(ref.hive);
    return Report(FileOf(ref.hive).Update(change));
}

// Copies a name into a caller's buffer of `*length` characters (zero included).
LONG CopyName(const std::string& name, char* buffer, DWORD* length) {
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The data part of RegQueryValueEx and RegEnumValue.
LONG CopyData(const Value& value, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = value.type;
    if (!dataSize)
        return ERROR_SUCCESS;
    const auto size = static_cast<DWORD>(value.data.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data && size)
        std::memcpy(data, value.data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

}  // namespace

const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(kClassesRoot);
const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(kCurrentUser);
const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(kLocalMachine);

const std::string& LastErrorMessage() {
    return lastErrorMessage;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, const void*,
                    PHKEY result, DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    const auto ref = Handles().Find(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    const auto path = SplitKeyPath(subKey);
    if (!path)
        return ERROR_BAD_PATHNAME;
    // Create rights are needed only when there is a sub-path; an empty one just reopens `key`.
    if (!path->empty() && !(ref->access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    // Checked before the hive is read: a handle 510 levels deep plus a three-name path makes 513,
    // above kMaxKeyDepth.
    if (ref->path.size() + path->size() > kMaxKeyDepth)
        return ERROR_BAD_PATHNAME;

    // An existing key is opened without the write lock, so a reader needs no write access.
    std::shared_ptr<const Key> current;
    const Key* existing = nullptr;
    const LONG found = FindKey(*ref, subKey, current, existing);
    // ERROR_FILE_NOT_FOUND means the key must be created; a deleted base key or a damaged hive
    // ends the call here.
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND)
        return found;

    bool created = false;
    // Update re-reads the hive under its lock, so a key made by another process after FindKey is
    // found by AddSubKey, and `created` stays false.
    const LONG code = existing ? ERROR_SUCCESS : Change(*ref, [&](Key& root, bool& modified) {
        Key* base = nullptr;
        if (const LONG code = BaseKeyForChange(*ref, root, true, base, modified); code != ERROR_SUCCESS)
            return code;
        for (const auto& name : *path) {
            bool made = false;
            base = &base->AddSubKey(name, &made);
            created = created || made;
        }
        modified = modified || created;
        return ERROR_SUCCESS;
    });
    if (code != ERROR_SUCCESS)
        return code;

    // The new handle keeps the root flag only when it names the same key; the rights are the
    // caller's request, not limited by the parent handle's.
    KeyRef opened{ref->hive, ref->path, access, ref->predefined && path->empty()};
    opened.path.insert(opened.path.end(), path->begin(), path->end());
    *result = Handles().Add(std::move(opened));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    const auto ref = Handles().Find(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    std::shared_ptr<const Key> root;
    const Key* found = nullptr;
    if (const LONG code = FindKey(*ref, subKey, root, found); code != ERROR_SUCCESS)
        return code;
    // FindKey has already split the same text successfully, so `path` below always holds a value.
    KeyRef opened{ref->hive, ref->path, access, ref->predefined && !(subKey && *subKey)};
    const auto path = SplitKeyPath(subKey);
    opened.path.insert(opened.path.end(), path->begin(), path->end());
    *result = Handles().Add(std::move(opened));
    return ERROR_SUCCESS;
}

// Closing a root does nothing; closing the same handle twice gives ERROR_INVALID_HANDLE the second
// time, since ids are never handed out again.
LONG RegCloseKey(HKEY key) {
    const auto id = reinterpret_cast<std::uintptr_t>(key);
    if (id == kClassesRoot || id == kCurrentUser || id == kLocalMachine)
        return ERROR_SUCCESS;
    return Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace {

// Reads the hive behind an open key for a call that needs `access` on it, and finds the key.
LONG ReadOpenKey(HKEY key, REGSAM access, std::shared_ptr<const Key>& root, const Key*& found) {
    const auto ref = Handles().Find(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & access))
        return ERROR_ACCESS_DENIED;
    return FindKey(*ref, nullptr, root, found);
}

}  // namespace

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
    std::shared_ptr<const Key> root;
    const Key* found = nullptr;
    if (const LONG code = ReadOpenKey(key, KEY_QUERY_VALUE, root, found); code != ERROR_SUCCESS)
        return code;
    // `root` stays alive in this scope because `found` and `value` point into it.
    const Value* value = found->FindValue(valueName ? valueName : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return CopyData(*value, type, data, dataSize);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    const auto ref = Handles().Find(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::string name = valueName ? valueName : "";
    // Null data with a nonzero size is refused; null data with size 0 stores an empty value.
    if (!IsStorableValueName(name) || (!data && dataSize))
        return ERROR_INVALID_PARAMETER;
    std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    return Change(*ref, [&](Key& root, bool& modified) {
        Key* base = nullptr;
        if (const LONG code = BaseKeyForChange(*ref, root, true, base, modified); code != ERROR_SUCCESS)
            return code;
        // SetValue reports no change for identical data, so the file is rewritten only if this
        // call created a root path.
        modified = base->SetValue(name, type, bytes) || modified;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    const auto ref = Handles().Find(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    if (!(ref->access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return Change(*ref, [&](Key& root, bool& modified) {
        Key* base = nullptr;
        // A missing root path is not created for a delete and gives ERROR_FILE_NOT_FOUND.
        if (const LONG code = BaseKeyForChange(*ref, root, false, base, modified); code != ERROR_SUCCESS)
            return code;
        modified = base->DeleteValue(valueName ? valueName : "");
        return modified ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {

// Deletes a key below `key`: one without sub-keys, or a whole tree.
LONG DeleteKey(HKEY key, const char* subKey, bool wholeTree) {
    const auto ref = Handles().Find(key);
    if (!ref)
        return ERROR_INVALID_HANDLE;
    const auto path = SplitKeyPath(subKey);
    if (!path)
        return ERROR_BAD_PATHNAME;
    // Only RegDeleteTree may name the key itself.
    if (path->empty() && !wholeTree)
        return ERROR_INVALID_PARAMETER;
    return Change(*ref, [&](Key& root, bool& modified) {
        Key* base = nullptr;
        if (const LONG code = BaseKeyForChange(*ref, root, false, base, modified); code != ERROR_SUCCESS)
            return code;
        if (path->empty()) {  // the tree below the key itself
            // Set only when something was there, so clearing an already empty key does not rewrite
            // the file.
            modified = !base->Values().empty() || base->SubKeyCount() > 0;
            base->ClearValues();
            base->ClearSubKeys();
            return ERROR_SUCCESS;
        }
        // For "A\B\C" the parent is A\B and the target is C.
        Key* parent = base->Find(std::vector<std::string>(path->begin(), path->end() - 1));
        Key* target = parent ? parent->FindSubKey(path->back()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // RegDeleteKey refuses a key that still has sub-keys and leaves the hive as it was.
        if (!wholeTree && target->SubKeyCount() > 0)
            return ERROR_ACCESS_DENIED;
        modified = parent->RemoveSubKey(path->back());
        return ERROR_SUCCESS;
    });
}

}  // namespace

LONG RegDeleteKey(HKEY key, const char* subKey) {
    return DeleteKey(key, subKey, false);
}
LONG RegDeleteTree(HKEY key, const char* subKey) {
    return DeleteKey(key, subKey, true);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD*, char* className,
                  DWORD* classLength, FILETIME* lastWriteTime) {
    std::shared_ptr<const Key> root;
    const Key* found = nullptr;
    if (const LONG code = ReadOpenKey(key, KEY_ENUMERATE_SUB_KEYS, root, found); code != ERROR_SUCCESS)
        return code;
    // Every call takes a new snapshot, so an index refers to the sub-key list as it is at that
    // call; a change made between calls shifts the entries.
    const auto subKeys = found->SubKeys();
    if (index >= subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    if (const LONG code = CopyName(subKeys[index]->Name(), name, nameLength); code != ERROR_SUCCESS)
        return code;
    // Keys have no class name or write time here: the class is always empty and the time is zero.
    if (className && classLength && *classLength)
        *className = '\0';
    if (classLength)
        *classLength = 0;
    if (lastWriteTime)
        *lastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
    std::shared_ptr<const Key> root;
    const Key* found = nullptr;
    if (const LONG code = ReadOpenKey(key, KEY_QUERY_VALUE, root, found); code != ERROR_SUCCESS)
        return code;
    if (index >= found->Values().size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = found->Values()[index];
    // A name that does not fit returns before any data is copied.
    if (const LONG code = CopyName(value.name, name, nameLength); code != ERROR_SUCCESS)
        return code;
    return CopyData(value, type, data, dataSize);
}

}  // namespace nvx::registry
