#pragma once
// What kind of machine this is, learnt from the identification tools of the program folder:
// "pcident" on the maker's notebooks, the desktop tool "vidavari" elsewhere, plus "USE_NET" of
// the Vault's "Network.ini". Every member is read-only text; what is not learnt reads
// "Not available".
#include <string>

namespace nvxwin {

class VaultSystem {
public:
    // Runs the tools again and re-reads everything; never fails.
    void LoadValues();
    // Does nothing.
    void SaveValues() {}

    // Notebooks: six hexadecimal digits from three pcident codes; other machines: the desktop
    // tool's code in hexadecimal.
    const std::string& Identification() const { return identification_; }
    void Identification(const std::string&) {}
    const std::string& SerialNumber() const { return serialNumber_; }
    void SerialNumber(const std::string&) {}
    // The service ID (notebooks only).
    const std::string& BornDate() const { return bornDate_; }
    void BornDate(const std::string&) {}
    // "MERIDIAN" for the maker's notebooks, "ONYX" for other machines whose Vault says
    // USE_NET=N..., empty otherwise.
    const std::string& SystemType() const { return systemType_; }
    void SystemType(const std::string&) {}
    const std::string& MonitorID() const { return monitorId_; }
    void MonitorID(const std::string&) {}
    const std::string& MonitorSN() const { return monitorSn_; }
    void MonitorSN(const std::string&) {}

private:
    std::string identification_;
    std::string serialNumber_;
    std::string bornDate_;
    std::string systemType_;
    std::string monitorId_;
    std::string monitorSn_;
};

// True on the maker's notebooks (SystemType "MERIDIAN").
bool IsMeridian(const VaultSystem& system);

// The identification as the machine's support window shows it (Vault bytes): "Not available"
// stays as it is; otherwise the identification and "h", and for the notebooks (`meridian`) also
// the characters of its last two hexadecimal pairs in parentheses ("024841" gives
// "024841h (HA)"). A pair that is not hexadecimal, or that is 00, adds no character.
std::string IdentificationText(const std::string& identification, bool meridian);

}  // namespace nvxwin
