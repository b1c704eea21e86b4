/*
 * A string dictionary that ignores case. Each entry is shared between byUpperKey_, which is keyed
 * by the UCase of the key, and entries_, which keeps the order of insertion. Lookups upper-case
 * the key they are given in the same way.
 */
#include "nvxwin/vault/Dictionary.h"

#include "nvxwin/vault/AnsiText.h"

namespace nvxwin {

void Dictionary::Add(const std::string& strKey, const std::string& strBuffer) {
    auto [place, added] = byUpperKey_.try_emplace(UCase(strKey));
    // A key that is already present, in any case, keeps its first value and the spelling it was
    // first added with.
    if (!added)
        return;
    place->second = std::make_shared<StringObject>(StringObject{strKey, strBuffer, false});
    entries_.push_back(place->second);
}

bool Dictionary::Exists(std::string_view key) const {
    return byUpperKey_.count(UCase(key)) != 0;
}

std::string Dictionary::Item(std::string_view strKey) const {
    const auto entry = ItemObject(strKey);
    return entry ? entry->Buffer : std::string();
}

void Dictionary::Item(std::string_view strKey, const std::string& value) {
    // Setting a key that is absent does nothing; Add has to create it first.
    if (const auto entry = ItemObject(strKey))
        entry->Buffer = value;
}

std::shared_ptr<StringObject> Dictionary::ItemObject(std::string_view strKey) const {
    const auto it = byUpperKey_.find(UCase(strKey));
    return it == byUpperKey_.end() ? nullptr : it->second;
}

void Dictionary::RemoveAll() {
    entries_.clear();
    byUpperKey_.clear();
}

}  // namespace nvxwin
