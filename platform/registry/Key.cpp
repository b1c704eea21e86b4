/*
 * Keeps a registry key tree in memory: each key holds its values in the order they were added and
 * owns its sub-keys, and every lookup goes through FoldName, so names match in any ASCII case
 * while the first spelling given is kept. values_ is reached by position through valueIndex_,
 * which maps each folded name to its index. The name rules and SplitKeyPath decide which names and
 * paths may enter the tree at all.
 */
#include "nvx/registry/Key.h"

#include <algorithm>
#include <cstring>

namespace nvx::registry {

// Only ASCII a to z are raised, so "Run" and "RUN" fold alike, while every byte above 0x7f stays
// as it is.
std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (auto& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

// Freeing sub-keys recursively would take one stack frame per level of nesting; the work list
// keeps the stack flat however deep the tree is.
Key::~Key() {
    std::vector<std::unique_ptr<Key>> doomed;
    for (auto& [folded, key] : subKeys_) doomed.push_back(std::move(key));
    subKeys_.clear();
    while (!doomed.empty()) {
        std::unique_ptr<Key> key = std::move(doomed.back());
        doomed.pop_back();
        for (auto& [folded, sub] : key->subKeys_) doomed.push_back(std::move(sub));
        key->subKeys_.clear();
    }  // each key dies with no sub-keys left, so no destructor goes deeper than one level
}

const Value* Key::FindValue(std::string_view name) const {
    const auto it = valueIndex_.find(FoldName(name));
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

// A name already present keeps its first spelling and its place; the result is false when type and
// data are unchanged, true when the value was added or changed.
bool Key::SetValue(std::string_view name, DWORD type, std::string data) {
    const auto folded = FoldName(name);
    if (const auto it = valueIndex_.find(folded); it != valueIndex_.end()) {
        auto& value = values_[it->second];
        if (value.type == type && value.data == data)
            return false;
        value.type = type;
        value.data = std::move(data);
        return true;
    }
    valueIndex_.emplace(folded, values_.size());
    values_.push_back(Value{std::string(name), type, std::move(data)});
    return true;
}

bool Key::DeleteValue(std::string_view name) {
    const auto it = valueIndex_.find(FoldName(name));
    if (it == valueIndex_.end())
        return false;
    // Erasing shifts every later value down by one, so the index is rebuilt rather than patched;
    // the remaining values keep their order.
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(it->second));
    valueIndex_.clear();
    for (std::size_t i = 0; i < values_.size(); ++i) valueIndex_.emplace(FoldName(values_[i].name), i);
    return true;
}

void Key::ClearValues() {
    values_.clear();
    valueIndex_.clear();
}

std::vector<const Key*> Key::SubKeys() const {
    std::vector<const Key*> keys;
    keys.reserve(subKeys_.size());
    for (const auto& [folded, key] : subKeys_) keys.push_back(key.get());
    return keys;
}

Key* Key::FindSubKey(std::string_view name) {
    const auto it = subKeys_.find(FoldName(name));
    return it == subKeys_.end() ? nullptr : it->second.get();
}

const Key* Key::FindSubKey(std::string_view name) const {
    const auto it = subKeys_.find(FoldName(name));
    return it == subKeys_.end() ? nullptr : it->second.get();
}

// try_emplace leaves an existing sub-key and its spelling untouched; only a new entry gets a Key.
Key& Key::AddSubKey(std::string_view name, bool* created) {
    auto [it, inserted] = subKeys_.try_emplace(FoldName(name));
    if (inserted)
        it->second = std::make_unique<Key>(std::string(name));
    if (created)
        *created = inserted;
    return *it->second;
}

bool Key::RemoveSubKey(std::string_view name) {
    return subKeys_.erase(FoldName(name)) > 0;
}

// An empty path finds this key itself.
Key* Key::Find(const std::vector<std::string>& path) {
    Key* key = this;
    for (const auto& name : path)
        if (!(key = key->FindSubKey(name)))
            return nullptr;
    return key;
}

const Key* Key::Find(const std::vector<std::string>& path) const {
    return const_cast<Key*>(this)->Find(path);
}

// An empty name passes, as the default value's name; a tab or any other control byte does not.
bool IsStorableValueName(std::string_view name) {
    return name.size() <= kMaxValueNameLength && std::none_of(name.begin(), name.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7f;
           });
}

bool IsStorableKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxKeyNameLength && IsStorableValueName(name) &&
           name.find('\\') == std::string_view::npos;
}

// Null or empty gives no names, meaning the key itself; one trailing backslash is dropped, so
// "A\B\" gives A and B, while a leading or doubled backslash makes an empty name and no result.
std::optional<std::vector<std::string>> SplitKeyPath(const char* path) {
    std::vector<std::string> names;
    if (!path || !*path)
        return names;
    std::string_view rest(path, std::strlen(path));
    if (rest.back() == '\\')
        rest.remove_suffix(1);
    while (true) {
        const auto slash = rest.find('\\');
        const auto name = rest.substr(0, slash);
        if (!IsStorableKeyName(name))
            return std::nullopt;
        names.emplace_back(name);
        if (slash == std::string_view::npos)
            return names;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace nvx::registry
