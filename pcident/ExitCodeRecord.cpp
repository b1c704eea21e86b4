/*
 * Stores a run's exit code as a registry string value. ParseRegistryPath splits a backslash path
 * into a root, a key path and a value name. RecordExitCode then creates that key through the
 * RegistryWriter, may prepend the value already stored, writes the string and closes the key.
 */
#include "pcident/ExitCodeRecord.h"

namespace pcident {

// Example: HKLM\Software\Tool\Code gives LocalMachine, key path Software\Tool and value name Code.
// Leading backslashes are dropped first.
std::optional<RegistryTarget> ParseRegistryPath(std::string_view path) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    const auto rootEnd = path.find('\\');
    if (rootEnd == std::string_view::npos)
        return std::nullopt;  // nothing after the root name
    const auto last = path.rfind('\\');
    const std::string_view valueName = path.substr(last + 1);
    const std::string_view keyPath =
        last == rootEnd ? valueName : path.substr(rootEnd + 1, last - rootEnd - 1);
    if (keyPath.empty() || valueName.empty())
        return std::nullopt;
    const std::string_view beforeValue = path.substr(0, last);
    RegistryRoot root;
    if (beforeValue.find("HKLM") != std::string_view::npos) {
        root = RegistryRoot::LocalMachine;
    } else if (beforeValue.find("HKCU") != std::string_view::npos) {
        root = RegistryRoot::CurrentUser;
    } else {
        return std::nullopt;
    }
    return RegistryTarget{root, std::string(keyPath), std::string(valueName)};
}

void RecordExitCode(std::uint8_t code, const RunSettings& settings, RegistryWriter& registry) {
    const auto target = ParseRegistryPath(settings.registryPath.view());
    if (!target || !registry.CreateKey(target->root, target->keyPath))
        return;
    // Code 0 is stored as an empty string. Any other code is stored as one character whose byte is
    // the code, so code 5 becomes the single byte 5.
    std::string text = code == 0 ? std::string() : std::string(1, static_cast<char>(code));
    if (settings.Has(kAppendExitCode)) {
        if (auto old = registry.QueryValue(target->valueName, 256))
            text = *old + text;
    }
    registry.SetString(target->valueName, text);
    registry.CloseKey();
}

}  // namespace pcident
