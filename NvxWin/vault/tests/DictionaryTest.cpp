// Dictionary: keys without regard to case, first key wins, order of adding.
#include <gtest/gtest.h>

#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/Dictionary.h"

namespace nvxwin {
namespace {

// Renders each entry as "KeyName=Buffer" in the order the range-for yields them, so one vector
// comparison checks the stored key spelling, the value and the order together.
std::vector<std::string> Keys(const Dictionary& table) {
    std::vector<std::string> keys;
    for (const auto& entry : table) keys.push_back(entry->KeyName + "=" + entry->Buffer);
    return keys;
}

TEST(Dictionary, FirstKeyWinsWhateverTheCase) {
    Dictionary table;
    table.Add("NewVersion", "A03");
    // Same key in other case: this Add is dropped, so the table keeps the spelling "NewVersion"
    // and the value "A03".
    table.Add("NEWVERSION", "A04");
    EXPECT_EQ(table.Item("newversion"), "A03");
    EXPECT_TRUE(table.Exists("NewVersion"));
    EXPECT_TRUE(table.Exists("nEWvERSION"));
    EXPECT_FALSE(table.Exists("NewVersion2"));
    EXPECT_EQ(Keys(table), std::vector<std::string>{"NewVersion=A03"});
    ASSERT_TRUE(table.ItemObject("NEWversion"));
    EXPECT_EQ(table.ItemObject("NEWversion")->KeyName, "NewVersion");
    // An entry made by Add starts with NewKey false.
    EXPECT_FALSE(table.ItemObject("NEWversion")->NewKey);
}

TEST(Dictionary, ItemReadsAndWritesOnlyExistingEntries) {
    Dictionary table;
    table.Add("SMTP_SERVER", "mail");
    EXPECT_EQ(table.Item("QM_MAIL"), "");
    // Item with a value on a key that is not there changes nothing and does not create the key.
    table.Item("QM_MAIL", "support@example.com");
    EXPECT_FALSE(table.Exists("QM_MAIL"));
    EXPECT_FALSE(table.ItemObject("QM_MAIL"));

    // A write through a differently cased key reaches the existing entry.
    table.Item("smtp_server", "relay:2525");
    EXPECT_EQ(table.Item("SMTP_SERVER"), "relay:2525");
    // The entry object is the table's own: a change through it shows in the table.
    auto entry = table.ItemObject("SMTP_SERVER");
    entry->NewKey = true;
    entry->Buffer = "other";
    EXPECT_EQ(table.Item("SMTP_SERVER"), "other");
    EXPECT_TRUE(table.ItemObject("smtp_server")->NewKey);
}

TEST(Dictionary, EnumeratesInOrderOfAddingAndEmpties) {
    Dictionary table;
    table.RemoveAll();  // harmless on an empty table
    // "ALPHA" repeats "Alpha", so five Adds give four entries, kept in adding order rather than
    // sorted.
    for (const char* key : {"zeta", "Alpha", "mid", "ALPHA", "beta"}) table.Add(key, key);
    EXPECT_EQ(Keys(table), (std::vector<std::string>{"zeta=zeta", "Alpha=Alpha", "mid=mid", "beta=beta"}));
    // NewEnum gives one element per entry.
    EXPECT_EQ(table.NewEnum().size(), 4u);
    table.RemoveAll();
    EXPECT_TRUE(Keys(table).empty());
    EXPECT_FALSE(table.Exists("zeta"));
    table.Add("ALPHA", "again");  // usable afterwards, and the old keys are forgotten
    EXPECT_EQ(Keys(table), std::vector<std::string>{"ALPHA=again"});
}

TEST(Dictionary, AnsiUpperCase) {
    EXPECT_EQ(UCase("use_net=no 1\xE9\xFF\xF7\x9A"), "USE_NET=NO 1\xC9\x9F\xF7\x8A");
    Dictionary table;
    table.Add("cl\xE9", "1");  // clé
    EXPECT_TRUE(table.Exists("CL\xC9"));
    // Only case is ignored; a trailing blank still makes the texts differ.
    EXPECT_TRUE(SameTextIgnoringCase("[general]", "[GENERAL]"));
    EXPECT_FALSE(SameTextIgnoringCase("[general] ", "[GENERAL]"));
}

}  // namespace
}  // namespace nvxwin
