/*
 * Reads every string value under the current user's RunOnce key, deletes each value, then starts
 * its command line as a separate program, and reports for each value whether it started.
 * StringValues collects all values before any is deleted. Start parses one command and launches
 * it. RunOnceCommands ties the two together around one open key handle.
 */
#include "RunOnce.h"

#include <vector>

#include "nvx/qmshell/CommandLine.h"
#include "nvx/qmshell/StartProgram.h"
#include "nvx/registry/WinReg.h"

namespace nvx::runonce {
namespace {

using namespace nvx::registry;

constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct Value {
    std::string name;
    std::string command;
};

std::vector<Value> StringValues(HKEY key) {
    std::vector<Value> values;
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        std::vector<BYTE> data(32768);
        DWORD dataLength = static_cast<DWORD>(data.size());
        const LONG rc = RegEnumValue(key, index, name, &nameLength, nullptr, &type, data.data(), &dataLength);
        if (rc != ERROR_SUCCESS)
            break;
        // Values that are not strings are neither started nor deleted.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            continue;
        std::string command(reinterpret_cast<const char*>(data.data()), dataLength);
        // Registry string data carries its terminating NUL, so cutting at the first NUL drops it
        // and anything after it.
        command = command.substr(0, command.find('\0'));
        values.push_back({std::string(name, nameLength), command});
    }
    return values;
}

bool Start(const std::string& commandText) {
    const auto command = qmshell::ParseCommandLine(commandText);
    if (!command || command->arguments.empty())
        return false;
    const std::vector<std::string> arguments(command->arguments.begin() + 1, command->arguments.end());
    auto child = qmshell::StartProgram(command->arguments.front(), arguments, command->output);
    return child != nullptr;  // the started program outlives this runner: it is not waited for
}

}  // namespace

std::vector<Started> RunOnceCommands() {
    std::vector<Started> started;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return started;
    // The list is read in full first, since deleting values while enumerating by index would shift
    // later values and skip some.
    for (const auto& value : StringValues(key)) {
        // Removed first: a command that fails or never returns must not run again next time.
        if (RegDeleteValue(key, value.name.c_str()) != ERROR_SUCCESS)
            continue;
        started.push_back({value.name, value.command, Start(value.command)});
    }
    RegCloseKey(key);
    return started;
}

}  // namespace nvx::runonce
