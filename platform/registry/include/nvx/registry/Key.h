#pragma once
// One registry key in memory: its values in the order they were created and its sub-keys.
// Key and value names compare without regard to (ASCII) case and keep the case they were
// created with, as on Windows.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nvx/registry/WinTypes.h"

namespace nvx::registry {

struct Value {
    std::string name;  // empty: the key's default value
    DWORD type = REG_NONE;
    std::string data;  // the stored bytes, exactly as written (a REG_SZ keeps its zero, if any)
};

// The form a name takes for comparisons.
std::string FoldName(std::string_view name);

class Key {
public:
    explicit Key(std::string name = {}) : name_(std::move(name)) {}
    // Tears the tree down without recursion: a hive's depth must not decide the stack's.
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    const std::string& Name() const { return name_; }

    const std::vector<Value>& Values() const { return values_; }
    const Value* FindValue(std::string_view name) const;
    // Sets a value; an existing value keeps the case of its name. False when nothing changed.
    bool SetValue(std::string_view name, DWORD type, std::string data);
    bool DeleteValue(std::string_view name);
    void ClearValues();

    // Sub-keys in the order Windows enumerates them (alphabetical, without regard to case).
    std::vector<const Key*> SubKeys() const;
    std::size_t SubKeyCount() const { return subKeys_.size(); }
    Key* FindSubKey(std::string_view name);
    const Key* FindSubKey(std::string_view name) const;
    // The existing sub-key of that name, or a new one.
    Key& AddSubKey(std::string_view name, bool* created = nullptr);
    bool RemoveSubKey(std::string_view name);
    void ClearSubKeys() { subKeys_.clear(); }

    // Follows a path of sub-key names; null when a key on the way is missing.
    Key* Find(const std::vector<std::string>& path);
    const Key* Find(const std::vector<std::string>& path) const;

private:
    std::string name_;
    std::vector<Value> values_;
    std::unordered_map<std::string, std::size_t> valueIndex_;  // folded name -> index in values_
    std::map<std::string, std::unique_ptr<Key>> subKeys_;      // folded name -> key
};

// Splits a sub-key path at its backslashes. Empty or null text is the key itself; a trailing
// backslash is ignored. Empty names (a leading or doubled backslash) and names that the hive
// text cannot hold give nullopt.
std::optional<std::vector<std::string>> SplitKeyPath(const char* path);

// True when a key or value name can be stored: no control characters (the hive text is one
// line per entry) and no longer than Windows allows. Key names may hold no backslash either.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;  // levels below a hive's root, as Windows allows
inline constexpr std::size_t kMaxValueNameLength = 16383;
bool IsStorableValueName(std::string_view name);
bool IsStorableKeyName(std::string_view name);

}  // namespace nvx::registry
