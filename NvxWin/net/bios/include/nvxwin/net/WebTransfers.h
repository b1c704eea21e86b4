#pragma once
// The four web transfers as the front ends name them, with the texts of their outcomes.
#include <cstdint>
#include <string>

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

}  // namespace nvxwin
