#pragma once
// Walking a folder without exceptions. A range-for over `std::filesystem::directory_iterator(dir,
// error)` still throws when a later step of the walk fails (a subfolder removed before the walk
// enters it, one that cannot be opened, an I/O error), since the loop's ++ is the throwing form.
// These ranges step with `increment(error)`: a failure ends the walk with `error` set, after the
// entries read before it.
//
//     std::error_code error;
//     for (const auto& entry : nvx::files::FolderEntries(folder, error)) ...
//     for (const auto& entry : nvx::files::FolderTree(folder, error)) ...   // and every subfolder
#include <filesystem>
#include <system_error>

namespace nvx::files {

template <class Walk>
class BasicFolderWalk {
public:
    class Iterator {
    public:
        using value_type = std::filesystem::directory_entry;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        const std::filesystem::directory_entry& operator*() const { return *it_; }
        const std::filesystem::directory_entry* operator->() const { return &*it_; }
        Iterator& operator++() {
            it_.increment(*error_);
            if (*error_)
                it_ = {};  // the walk ends where it failed
            return *this;
        }
        bool operator==(const Iterator& other) const { return it_ == other.it_; }

    private:
        friend class BasicFolderWalk;
        Iterator(Walk it, std::error_code& error) : it_(std::move(it)), error_(&error) {}
        Walk it_;
        std::error_code* error_ = nullptr;
    };

    // Opens `folder`; one that cannot be opened gives no entries and sets `error`.
    BasicFolderWalk(const std::filesystem::path& folder, std::error_code& error)
        : first_(folder, error), error_(error) {}
    Iterator begin() { return Iterator(std::move(first_), error_); }
    Iterator end() const { return {}; }

private:
    Walk first_;
    std::error_code& error_;
};

// The entries of one folder.
using FolderEntries = BasicFolderWalk<std::filesystem::directory_iterator>;
// The entries of a folder and of every folder below it (links to folders are not followed).
using FolderTree = BasicFolderWalk<std::filesystem::recursive_directory_iterator>;

}  // namespace nvx::files
