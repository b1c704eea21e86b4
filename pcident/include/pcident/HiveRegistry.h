#pragma once
// The exit-code record written into the HKLM and HKCU hives of our registry stand-in.
#include "pcident/ExitCodeRecord.h"

namespace pcident {

class HiveRegistry : public RegistryWriter {
public:
    ~HiveRegistry() override { CloseKey(); }

    bool CreateKey(RegistryRoot root, const std::string& keyPath) override;
    std::optional<std::string> QueryValue(const std::string& valueName, std::size_t bufferSize) override;
    bool SetString(const std::string& valueName, const std::string& text) override;
    void CloseKey() override;

private:
    void* key_ = nullptr;  // the open HKEY
};

}  // namespace pcident
