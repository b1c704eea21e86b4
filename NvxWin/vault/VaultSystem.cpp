#include "nvxwin/vault/VaultSystem.h"

#include "ModelTexts.h"
#include "nvx/system/Profile.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ToolOutput.h"
#include "nvxwin/vault/clsFile.h"

namespace nvxwin {
namespace {

constexpr std::size_t kProfileBuffer = 300;
constexpr std::size_t kSerialLength = 10;
const std::string kScratch = tool::kScratchFile;

bool Identifies(std::int32_t code) {
    return code >= 1 && code <= 254;
}

// What the load gathers before it sets the members.
struct Identity {
    std::string& systemType;  // the member itself, set as soon as it is known
    std::string serviceId = model::NotAvailableText();
    std::string serialNumber = model::NotAvailableText();
    std::string identification = model::NotAvailableText();
};

// What pcident printed before its platform character line, which it adds whenever the
// character's code is not 0. No output at all is a failure (nullopt); a firmware without the
// value gives only the character line, which must not pass for the value (an empty inner optional).
std::optional<std::optional<std::string>> ValueLine(std::int32_t platformCode) {
    const auto lines = tool::ReadScratchLines();
    if (!lines || lines->empty())
        return std::nullopt;
    const std::size_t characterLines = platformCode != 0 ? 1 : 0;
    if (lines->size() <= characterLines)
        return std::optional<std::string>();
    return lines->front();
}

// The notebook's service ID and the code of the first platform-ID character.
bool ServiceIdStep(Identity& id) {
    tool::DeleteScratchFile();
    const auto q = tool::Run("pcident", "-DS -P1>" + kScratch);
    if (!q)
        return false;
    id.identification += tool::Hex(*q, true);
    const auto line = ValueLine(*q);
    if (!line)
        return false;
    if (*line)
        id.serviceId = **line;
    return true;
}

// The notebook's serial number and the code of the second platform-ID character.
bool SerialNumberStep(Identity& id) {
    tool::DeleteScratchFile();
    const auto r = tool::Run("pcident", "-Ds -P2>" + kScratch);
    if (!r)
        return false;
    const auto line = ValueLine(*r);
    if (!line)
        return false;
    if (*line)
        id.serialNumber = **line;
    id.identification += tool::Hex(*r, true);
    tool::DeleteScratchFile();
    return true;
}

// Other machines: the desktop tool's code and the serial number from its "Serial Number" line,
// the ten characters after the line's first apostrophe.
bool DesktopToolStep(Identity& id) {
    tool::DeleteScratchFile();
    const auto d = tool::Run("vidavari", "-s>" + kScratch);
    if (!d)
        return false;
    id.identification = Identifies(*d) ? tool::Hex(*d, false) : model::NotAvailableText();
    const auto lines = tool::ReadScratchLines();
    if (!lines)
        return false;
    for (const auto& line : *lines) {
        if (line.find("Serial Number") == std::string::npos)
            continue;
        const auto apostrophe = line.find('\'');
        const auto start = apostrophe == std::string::npos ? 0 : apostrophe + 1;
        id.serialNumber = line.substr(std::min(start, line.size()), kSerialLength);
        break;
    }
    tool::DeleteScratchFile();
    return true;
}

// Other machines whose Vault sets USE_NET to N... are ONYX systems.
bool VaultNetworkStep(Identity& id) {
    clsFile copy;  // removes the local copy when it goes
    if (copy.getFile("Network.ini", "")) {
        const std::string useNet = nvx::sys::GetPrivateProfileString("VaultConf", "USE_NET", "YES",
                                                                     copy.szOSPathName, kProfileBuffer);
        if (!useNet.empty() && UCase(useNet.substr(0, 1)) == "N")
            id.systemType = "ONYX";
    }
    return true;
}

// Runs `first`, then `second`. A failure abandons the step in progress and goes on with the start
// of `second`; a second failure ends the run.
void RunWithOneRetry(Identity& id, bool (*first)(Identity&), bool (*second)(Identity&)) {
    int failures = first(id) ? 0 : 1;
    while (!second(id)) {
        if (++failures == 2)
            return;
    }
}

}  // namespace

void VaultSystem::LoadValues() {
    systemType_.clear();
    monitorId_ = model::NotAvailableText();
    monitorSn_ = model::NotAvailableText();
    Identity id{systemType_};
    try {
        if (const auto p = tool::Run("pcident", "-P0")) {
            if (Identifies(*p)) {
                id.systemType = "MERIDIAN";
                id.identification = tool::Hex(*p, true);
                RunWithOneRetry(id, ServiceIdStep, SerialNumberStep);
            } else {
                RunWithOneRetry(id, DesktopToolStep, VaultNetworkStep);
            }
        }
    } catch (const std::exception&) {
        // Never passed on: whatever was learnt so far stands.
    }
    bornDate_ = id.serviceId;
    serialNumber_ = id.serialNumber;
    identification_ = id.identification;
    tool::DeleteScratchFile();
}

bool IsMeridian(const VaultSystem& system) {
    return system.SystemType() == "MERIDIAN";
}

}  // namespace nvxwin
