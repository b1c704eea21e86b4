#pragma once
// The module's version block, kept in the ELF section ".nvx_version" of NvxWinSock.so where a
// tool (or a test) reads it from the file without loading the module, as one reads a version
// resource.
#include <cstdint>

namespace nvxsock {

inline constexpr char kVersionMagic[8] = "NVXVER1";
inline constexpr const char* kVersionSection = ".nvx_version";

struct VersionBlock {
    char magic[8];
    std::uint16_t fileVersion[4];
    std::uint16_t productVersion[4];
    std::uint32_t fileType;          // VFT_DLL
    std::uint16_t resourceLanguage;  // of every resource of the module
    std::uint16_t translationLanguage;
    std::uint16_t translationCodePage;
    char fileVersionText[16];
    char productVersionText[16];
    char fileDescription[64];
    char productName[64];
    char internalName[32];
    char originalFilename[32];
    char companyName[64];
    char legalCopyright[96];
};

inline constexpr std::uint32_t VFT_DLL = 2;

}  // namespace nvxsock
