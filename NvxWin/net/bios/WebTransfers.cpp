#include "nvxwin/net/WebTransfers.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nvx/synapse/PackageInstaller.h"
#include "nvxwin/core/modNVXW.h"
#include "nvxwin/texts/Texts.h"

namespace nvxwin {
namespace {

constexpr WebTransfer kTransfers[] = {
    {"BIOSINFO", 0, false, txt::kMsgBIOSCheckFailed, 0},
    {"DWLDBIOS", 0, true, txt::kMsgBIOSDownloadFailed, txt::kMsgNoNewBIOSImage},
    {"NVXINFO", 1, false, txt::kMsgNorvexUpdateCheckFailed, 0},
    {"DWLDNVX", 1, true, txt::kMsgNorvexUpdateDownloadFailed, txt::kMsgNotAvailable},
};

}  // namespace

const WebTransfer* FindWebTransfer(const std::string& action) {
    for (const WebTransfer& transfer : kTransfers)
        if (action == transfer.action)
            return &transfer;
    return nullptr;
}

const WebTransfer& WebTransferFor(bool package, bool download) {
    return kTransfers[(package ? 2 : 0) + (download ? 1 : 0)];
}

std::string DialUpDownloadWarning() {
    const char* crLf = "\r\n";
    return LoadText(txt::kMsgDialUpTakesLong) + crLf + crLf + LoadText(txt::kMsgEstimatedTime) + crLf +
           LoadText(txt::kMsgEstimate28k) + crLf + LoadText(txt::kMsgEstimate33k) + crLf +
           LoadText(txt::kMsgEstimate56k) + crLf + crLf + LoadText(txt::kMsgProceed);
}

std::pair<std::string, std::string> SplitCommandLine(const std::string& commandLine) {
    const auto space = commandLine.find(' ');
    if (space == std::string::npos)
        return {commandLine, std::string()};
    return {commandLine.substr(0, space), commandLine.substr(space + 1)};
}

std::string InstallerFailure(const std::string& program, const std::string& arguments) {
    // The runner cannot tell "not started" from "succeeded": a program that cannot run is
    // caught before.
    if (program.find('/') != std::string::npos && ::access(program.c_str(), X_OK) != 0)
        return LoadText(txt::kMsgErrorInstallingFiles) + "\r\n" + program + ": " + std::strerror(errno);
    const std::int32_t code = RunAndWait(program, arguments);
    if (code == 0)
        return {};
    if (const int text = nvx::synapse::InstallerTextNumber(code); text != 0)
        return LoadText(text);
    return LoadText(txt::kMsgErrorInstallingFiles) + "\r\n" + program + ": exit code " + std::to_string(code);
}

}  // namespace nvxwin
