/*
 * A fixed table of the four web transfers, looked up either by action word or by package and
 * download flags.
 */
#include "nvxwin/net/WebTransfers.h"

#include "nvxwin/texts/Texts.h"

namespace nvxwin {
namespace {

// The order matters: WebTransferFor indexes package*2 + download, so package with no download is
// entry 2, NVXINFO.
constexpr WebTransfer kTransfers[] = {
    {"BIOSINFO", 0, false, txt::kMsgBIOSCheckFailed, 0},
    {"DWLDBIOS", 0, true, txt::kMsgBIOSDownloadFailed, txt::kMsgNoNewBIOSImage},
    {"NVXINFO", 1, false, txt::kMsgNorvexUpdateCheckFailed, 0},
    {"DWLDNVX", 1, true, txt::kMsgNorvexUpdateDownloadFailed, txt::kMsgNotAvailable},
};

}  // namespace

const WebTransfer* FindWebTransfer(const std::string& action) {
    // An exact, case-sensitive comparison with each action word in turn.
    for (const WebTransfer& transfer : kTransfers)
        if (action == transfer.action)
            return &transfer;
    return nullptr;
}

const WebTransfer& WebTransferFor(bool package, bool download) {
    return kTransfers[(package ? 2 : 0) + (download ? 1 : 0)];
}

}  // namespace nvxwin
