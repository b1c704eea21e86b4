// The registry record of the exit code: the path split and what is written, against a recorder.
#include <gtest/gtest.h>

#include <map>

#include "pcident/ExitCodeRecord.h"

using namespace pcident;

namespace {

// Keeps values in memory, as a registry would.
class RecordingRegistry : public RegistryWriter {
public:
    // Records the open key as "HKLM\" or "HKCU\" plus the key path; with refuseKeys set, every
    // creation fails.
    bool CreateKey(RegistryRoot root, const std::string& keyPath) override {
        if (refuseKeys)
            return false;
        open = (root == RegistryRoot::LocalMachine ? "HKLM\\" : "HKCU\\") + keyPath;
        return true;
    }
    // Like a fixed buffer: a value longer than bufferSize reads as absent, while one exactly
    // bufferSize long is still returned.
    std::optional<std::string> QueryValue(const std::string& name, std::size_t bufferSize) override {
        const auto it = values.find(open + "\\" + name);
        if (it == values.end() || it->second.size() > bufferSize)
            return std::nullopt;
        return it->second;
    }
    // Stores under the open key plus the value name, so the map keys read like the path given to
    // RecordExitCode.
    bool SetString(const std::string& name, const std::string& text) override {
        values[open + "\\" + name] = text;
        return true;
    }
    // Clearing the open key lets the test check that RecordExitCode closes the key when it is
    // done.
    void CloseKey() override { open.clear(); }

    bool refuseKeys = false;
    std::string open;
    std::map<std::string, std::string> values;
};

// Settings that hold only the registry path and the single -K or -k flag.
RunSettings WithPath(const char* path, std::uint16_t flag) {
    RunSettings settings;
    settings.registryPath.assign(std::string_view(path));
    settings.optionFlags = flag;
    return settings;
}

}  // namespace

// Leading backslashes before the root are skipped; a single name after the root is both key and
// value; in "X\HKCU-HKLM\V" the root is LocalMachine because HKLM is searched first.
TEST(ParseRegistryPath, Split) {
    struct Case {
        const char* path;
        std::optional<RegistryRoot> root;
        const char* key;
        const char* value;
    } cases[] = {
        {"HKCU\\Software\\Test\\Result", RegistryRoot::CurrentUser, "Software\\Test", "Result"},
        {"\\\\HKLM\\Software\\Result", RegistryRoot::LocalMachine, "Software", "Result"},
        {"HKLM\\Result", RegistryRoot::LocalMachine, "Result", "Result"},
        {"X\\HKCU-HKLM\\V", RegistryRoot::LocalMachine, "HKCU-HKLM", "V"},  // HKLM is tried first
        {"Root\\HKCU\\Value", RegistryRoot::CurrentUser, "HKCU", "Value"},
        {"HKCU\\Key\\", {}, "", ""},
        {"HKCU", {}, "", ""},
        {"hkcu\\Software\\V", {}, "", ""},  // case-sensitive
        {"HKEY_CURRENT_USER\\Software\\V", {}, "", ""},
        {"HKCU\\\\V", {}, "", ""},          // empty key path
        {"Software\\V\\HKCU", {}, "", ""},  // the root name must come before the value name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto target = ParseRegistryPath(c.path);
        ASSERT_EQ(target.has_value(), c.root.has_value());
        if (!target)
            continue;
        EXPECT_EQ(target->root, *c.root);
        EXPECT_EQ(target->keyPath, c.key);
        EXPECT_EQ(target->valueName, c.value);
    }
}

TEST(RecordExitCode, WritesAppendsAndRefuses) {
    RecordingRegistry registry;
    const char* value = "HKCU\\Software\\Test\\Result";
    // 0xFF is recorded as the one-character text "\xff".
    RecordExitCode(0xFF, WithPath("HKCU\\Software\\Test\\Result", kRecordExitCode), registry);
    EXPECT_EQ(registry.values[value], "\xff");
    RecordExitCode(0x41, WithPath("HKCU\\Software\\Test\\Result", kAppendExitCode), registry);
    EXPECT_EQ(registry.values[value],
              "\xff"
              "A");
    // Code 0 is the empty text, so appending it writes the old text back as it was.
    RecordExitCode(0, WithPath("HKCU\\Software\\Test\\Result", kAppendExitCode), registry);
    EXPECT_EQ(registry.values[value],
              "\xff"
              "A");  // rewritten unchanged
    // Recording 0 without -k replaces the text with the empty string.
    RecordExitCode(0, WithPath("HKCU\\Software\\Test\\Result", kRecordExitCode), registry);
    EXPECT_EQ(registry.values[value], "");
    EXPECT_TRUE(registry.open.empty());

    // 256 characters exactly fill the buffer, so the old text is read and the new code is
    // appended, making 257 characters; the next append finds the text too long, reads it as absent
    // and writes only "C".
    registry.values[value] = std::string(256, 'x');  // fills the buffer: still read
    RecordExitCode(0x42, WithPath("HKCU\\Software\\Test\\Result", kAppendExitCode), registry);
    EXPECT_EQ(registry.values[value], std::string(256, 'x') + "B");
    RecordExitCode(0x43, WithPath("HKCU\\Software\\Test\\Result", kAppendExitCode), registry);
    EXPECT_EQ(registry.values[value], "C");  // too long for the buffer: replaced

    // When the key cannot be opened, the stored value stays as it was.
    registry.refuseKeys = true;
    RecordExitCode(0x44, WithPath("HKCU\\Software\\Test\\Result", kRecordExitCode), registry);
    EXPECT_EQ(registry.values[value], "C");
    registry.refuseKeys = false;
    // "HKCU" has no name after the root, so the path is unusable and no new value appears.
    RecordExitCode(0x44, WithPath("HKCU", kRecordExitCode), registry);
    EXPECT_EQ(registry.values.size(), 1u);
}
