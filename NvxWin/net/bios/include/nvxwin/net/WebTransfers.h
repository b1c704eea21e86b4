#pragma once
// The four web transfers as the front ends name them, with the texts of their outcomes, and the
// package installer that follows a package download.
#include <cstdint>
#include <string>
#include <utility>

namespace nvxwin {

struct WebTransfer {
    const char* action;        // "BIOSINFO", "DWLDBIOS", "NVXINFO" or "DWLDNVX"
    std::int32_t packageType;  // 0: BIOS image, 1: diagnostics-package update
    bool download;             // false: only ask for the version
    long failedHeadline;       // "BIOS check failed." and the like
    long notAvailableText;     // a download with nothing newer: "No new BIOS image available." ...
};

// The transfer of an action word; nullptr for another word.
const WebTransfer* FindWebTransfer(const std::string& action);
// The action word of a transfer.
const WebTransfer& WebTransferFor(bool package, bool download);

// Before a package download over dial-up: the estimated times, then "Do you want to proceed?".
std::string DialUpDownloadWarning();

// The installer command line split at its first space into the program and its arguments;
// without a space the whole text is the program.
std::pair<std::string, std::string> SplitCommandLine(const std::string& commandLine);

// Runs the installer and waits for it. Empty when it installed; otherwise its message for the
// user: the text of its exit code (1731-1734), or "Error installing files." with what went wrong
// for a program that could not run, crashed or gave a code of its own.
std::string InstallerFailure(const std::string& program, const std::string& arguments);

}  // namespace nvxwin
