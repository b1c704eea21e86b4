// Listing Vault folders with wildcards.
#include <gtest/gtest.h>

#include <filesystem>

#include "nvx/qmvault/FaultSwitch.h"
#include "nvx/qmvault/QMVault.h"
#include "nvx/qmvault/TempVault.h"

namespace nvx::qmvault {
namespace {

// A search of 0 means nothing matched and there is nothing to release; otherwise names are
// collected until waVault_findnextEx stops returning 0.
std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    waVault_finddata data{};
    const uint32_t search = waVault_findfirstEx(pattern.c_str(), &data);
    if (search == 0)
        return names;
    do {
        names.push_back(data.name);
    } while (waVault_findnextEx(search, &data) == 0);
    EXPECT_EQ(waVault_findnextEx(search, &data), -1);  // the finished search is released
    return names;
}

TEST(VaultFind, WildcardsIgnoreCase) {
    TempVault vault;
    vault.write("BIOS.INI", "1234");
    vault.write("QMDiags.ini", "");
    vault.write("readme.txt", "");
    vault.write("flashbio/info.ini", "");
    std::filesystem::create_symlink(vault.outside(), vault.path() / "out.ini");

    using Names = std::vector<std::string>;
    // The symlink out.ini matches the pattern but is left out.
    EXPECT_EQ(List("*.INI"), (Names{"BIOS.INI", "QMDiags.ini"}));  // links are not listed
    // The order is byte order, with capitals before small letters, and folders appear among the
    // files.
    EXPECT_EQ(List("*"), (Names{"BIOS.INI", "QMDiags.ini", "flashbio", "readme.txt"}));
    // "*.*" matches names without a dot as well, such as flashbio.
    EXPECT_EQ(List("*.*"), List("*"));
    EXPECT_EQ(List("?eadme.*"), Names{"readme.txt"});
    EXPECT_EQ(List("FLASHBIO\\*.ini"), Names{"info.ini"});
    EXPECT_EQ(List("b*s.ini"), Names{"BIOS.INI"});
    EXPECT_TRUE(List("*.sys").empty());
    // A pattern reaching above the Vault lists nothing rather than the folder around it.
    EXPECT_TRUE(List("..\\*").empty());
    EXPECT_TRUE(List("nofolder\\*").empty());

    waVault_finddata data{};
    const uint32_t search = waVault_findfirstEx("*", &data);
    EXPECT_STREQ(data.name, "BIOS.INI");
    EXPECT_EQ(data.attrib, WAVAULT_A_ARCH);
    // The size is the 4 bytes of "1234"; a plain file has only the archive bit.
    EXPECT_EQ(data.size, 4u);
    ASSERT_EQ(waVault_findnextEx(search, &data), 0);
    // Two steps pass QMDiags.ini and reach flashbio, the third name in order.
    ASSERT_EQ(waVault_findnextEx(search, &data), 0);
    EXPECT_STREQ(data.name, "flashbio");
    EXPECT_EQ(data.attrib, WAVAULT_A_SUBDIR);
    EXPECT_EQ(waVault_findclose(search), 0);
    // A closed search is unknown, so closing it again gives -1.
    EXPECT_EQ(waVault_findclose(search), -1);

    ScopedFaults faults(kMissing);
    // With the library reported missing, waVault_findfirstEx gives 0 and nothing is listed.
    EXPECT_TRUE(List("*").empty());
}

}  // namespace
}  // namespace nvx::qmvault
