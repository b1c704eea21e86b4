#pragma once
// An ordered table of text values keyed by text without regard to case; the first key added
// wins. It holds the keys of INI-style Vault files and remembers which were added anew.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nvxwin {

// One entry of a Dictionary.
struct StringObject {
    std::string KeyName;  // the key as it was first given
    std::string Buffer;   // the value
    bool NewKey = false;  // set by the table's owner for entries not yet in the file
};

class Dictionary {
public:
    using Entries = std::vector<std::shared_ptr<StringObject>>;

    // Appends an entry, unless one with that key (ignoring case) is there: then nothing happens.
    void Add(const std::string& strKey, const std::string& strBuffer);
    bool Exists(std::string_view key) const;
    // The entry's value, or empty text when there is no such entry.
    std::string Item(std::string_view strKey) const;
    // Replaces the entry's value; nothing happens when there is no such entry.
    void Item(std::string_view strKey, const std::string& value);
    // The entry itself, or an empty pointer.
    std::shared_ptr<StringObject> ItemObject(std::string_view strKey) const;
    void RemoveAll();

    // The entries in the order they were added.
    const Entries& NewEnum() const { return entries_; }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

private:
    Entries entries_;
    std::unordered_map<std::string, std::shared_ptr<StringObject>> byUpperKey_;
};

}  // namespace nvxwin
