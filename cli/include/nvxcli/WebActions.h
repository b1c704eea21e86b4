#pragma once
// The web actions of the commands: a BIOS or package transfer and the e-mail, each with the
// progress shown and SIGINT/SIGTERM as its Cancel button, and the settings check before them.
#include <functional>
#include <string>

#include "nvxcli/Context.h"
#include "nvxwin/net/WebTransfers.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxcli {

// The connection type in force (a type not chosen yet gets its default, in memory only); stops
// with the missing-settings text when a setting that `use` needs is empty.
void RequireSettings(const Context& context, nvxwin::SettingsUse use);

// Runs the transfer and stores the version found in the BIOS or package model, as the progress
// window does. Gives the exit code; `text` the closing text (empty after a success). After a
// package download `installerCommandLine` is the installer to run.
int RunTransfer(const Context& context, const nvxwin::WebTransfer& transfer, std::string& text,
                std::string* installerCommandLine = nullptr);

// BIOS Info and Package info: the web check (none with --offline), then the versions the models
// now hold, as `describe` words them and as JSON under `key`. Gives the exit code.
int VersionInfo(Context& context, const nvxwin::WebTransfer& check, const char* key,
                const std::function<nlohmann::json()>& versions,
                const std::function<std::string(const nlohmann::json&)>& describe);

// The web version with its size, as the version lines show it: "R0116 (512,00)".
std::string WebVersionWithSize(const nlohmann::json& versions);

}  // namespace nvxcli
