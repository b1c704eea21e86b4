/*
 * File helpers for tests. TempDir makes a unique folder under TMPDIR, or /tmp when unset or empty,
 * and removes it with everything in it on destruction. ScopedEnv sets or unsets a variable and
 * restores the earlier state when it goes. ReadFile and WriteFile move whole files as bytes, and
 * FolderSnapshot flattens a tree into one sorted text for comparisons.
 */
#include "nvx/test/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace nvx::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nvx-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
    auto target = path_ / name;
    // `name` may hold subfolders: "a/b.txt" creates "a" first.
    std::filesystem::create_directories(target.parent_path());
    WriteFile(target, bytes);
    return target;
}

std::string TempDir::read(const std::string& name) const {
    return ReadFile(path_ / name);
}

// The old value is read before any change; without one, the destructor unsets the variable.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str()))
        old_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, not an error.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open or a failed write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string FolderSnapshot(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(std::filesystem::relative(entry.path(), folder).string() + "=" +
                          (entry.is_regular_file() ? ReadFile(entry.path()) : std::string("<dir>")));
    // Sorting makes the text independent of directory iteration order; a folder "sub" holding
    // "a.txt" with "hi" yields "sub/a.txt=hi\nsub=<dir>\n".
    std::sort(entries.begin(), entries.end());
    std::string all;
    for (const auto& entry : entries) all += entry + "\n";
    return all;
}

}  // namespace nvx::test
