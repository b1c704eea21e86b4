// VaultNetwork: the registry values, and "NETWORK.INI" edited in place.
#include "nvxwin/vault/VaultNetwork.h"

#include "ModelTesting.h"
#include "nvx/qmvault/FaultSwitch.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/vault/KeyLines.h"

namespace nvxwin {
namespace {

using testing::ModelWorld;
namespace fs = std::filesystem;

// Registry product and section where the tests write and read Type and Phonebook; the load shows
// them as ConnectionType and Phonebook, and the save writes them back there.
const char* const kProduct = "Norvex for Windows";
const char* const kSection = "Settings\\Connection";

// Every key VaultNetwork reads, plus lines it never touches: a comment, a blank line, a second
// section and a last line without '=' that carries bytes above 127. Saves are compared against it
// byte for byte.
const std::string kAllKeys =
    "; network settings\r\n"
    "[GENERAL]\r\n"
    "SMTP_SERVER=mail.example.org\r\n"
    "CUSTOMER_MAIL=owner@example.org\r\n"
    "QM_MAIL=support@example.com\r\n"
    "HTTP_PROXY=\r\n"
    "MASTER_CATALOG_URL=http://updates.example.com/catalog\r\n"
    "FULL_EDIT=Y\r\n"
    "\r\n"
    "[VaultConf]\r\n"
    "USE_NET=YES\r\n"
    "Caf\xe9 line without equals \xff\r\n";

struct VaultNetworkTest : ModelWorld {
    // Writes the file into the Vault before constructing and loading, so each test reads exactly
    // its own text.
    VaultNetwork Loaded(const std::string& file) {
        vault.write("NETWORK.INI", file);
        VaultNetwork network;
        network.LoadValues(true);
        return network;
    }
};

// A line ends at CR LF or at a lone CR, while a lone LF stays inside the line. A final line end
// yields a last empty piece, so n line ends give n + 1 lines, and the empty text gives one empty
// line.
TEST(KeyLines, LineEndsAreCrLfOrALoneCr) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(SplitLines(""), Lines{""});
    EXPECT_EQ(SplitLines("a\r\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(SplitLines("a\r\nb\r\n"), (Lines{"a", "b", ""}));
    EXPECT_EQ(SplitLines("a\rb\r"), (Lines{"a", "b", ""}));
    EXPECT_EQ(SplitLines("a\nb\r\n\r\n"), (Lines{"a\nb", "", ""}));
    EXPECT_EQ(SplitLines("\r\r\n"), (Lines{"", "", ""}));
}

TEST_F(VaultNetworkTest, LoadsKeysAndTheRegistryChoice) {
    EXPECT_EQ(WriteSetting(kProduct, kSection, "Type", "1"), 0);
    EXPECT_EQ(WriteSetting(kProduct, kSection, "Phonebook", "Office ISP"), 0);
    const VaultNetwork network = Loaded(kAllKeys);
    EXPECT_EQ(network.ConnectionType(), "1");
    EXPECT_EQ(network.Phonebook(), "Office ISP");
    EXPECT_EQ(network.SMTPServer(), "mail.example.org");
    EXPECT_EQ(network.MessageFrom(), "owner@example.org");
    EXPECT_EQ(network.MessageTo(), "support@example.com");
    EXPECT_EQ(network.ProxyServer(), "");
    EXPECT_EQ(network.MasterCatalogURL(), "http://updates.example.com/catalog");
    EXPECT_EQ(network.FullEdit(), "Y");
}

TEST_F(VaultNetworkTest, ARegistryThatCannotTakeTheConnectionChoiceFailsTheSave) {
    VaultNetwork network = Loaded(kAllKeys);
    network.ConnectionType("0");
    network.SMTPServer("relay.example.net:2525");
    // A regular file stands where the hive's parent folder would have to be, so the registry write
    // cannot create its path.
    const auto blocked = dir.write("a-file", "x");  // the machine hive's folder lies below a file
    nvx::test::ScopedEnv machine("NVX_REGISTRY", (blocked / "machine").string());
    // A registry value and a file line were both assigned; the registry failure makes the whole
    // save fail, and LastError names the registry.
    EXPECT_FALSE(network.SaveValues());
    EXPECT_NE(network.LastError().find("registry"), std::string::npos) << network.LastError();
    // A failed save changes none of the options: the file keeps its old values too.
    EXPECT_EQ(vault.read("NETWORK.INI"), kAllKeys);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(VaultNetworkTest, SavingChangesOnlyTheAssignedLines) {
    VaultNetwork network = Loaded(kAllKeys);
    network.SMTPServer("relay.example.net:2525");
    network.ProxyServer("proxy.example.net:8080");
    network.MessageTo("help@example.com");
    network.FullEdit("N");  // read-only: ignored
    network.ConnectionType("0");
    // An empty Phonebook is still written: the "unset" default of ReadSetting below would show if
    // the value were skipped instead.
    network.Phonebook("");
    EXPECT_TRUE(network.SaveValues());

    // Only the first match of each pair is replaced, in place. The '=' in two patterns keeps the
    // match on the value; every other byte, the line order and the line ends stay as loaded.
    std::string expected = kAllKeys;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"=mail.example.org", "=relay.example.net:2525"},
          {"HTTP_PROXY=", "HTTP_PROXY=proxy.example.net:8080"},
          {"=support@example.com", "=help@example.com"}})
        expected.replace(expected.find(from), from.size(), to);
    EXPECT_EQ(vault.read("NETWORK.INI"), expected);
    EXPECT_EQ(ReadSetting(kProduct, kSection, "Type", "unset"), "0");
    EXPECT_EQ(ReadSetting(kProduct, kSection, "Phonebook", "unset"), "");

    // Saving again without changes gives the same bytes; the reload sees the new values.
    network.LoadValues(false);
    EXPECT_EQ(network.ProxyServer(), "proxy.example.net:8080");
    EXPECT_EQ(network.FullEdit(), "Y");
    // Nothing new is assigned, so this save must rewrite exactly the same bytes, with no added
    // line ends and no moved keys.
    EXPECT_TRUE(network.SaveValues());
    EXPECT_EQ(vault.read("NETWORK.INI"), expected);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(VaultNetworkTest, KeyLinesAreNormalisedOtherLinesKeptApartFromLoneCrs) {
    // Spaces around key and value go; the first of two lines of a key gives the value for both;
    // a key in lower case is found and keeps its spelling; a lone LF stays inside its line; a
    // lone CR becomes CR LF; a last line without line end gets one only when it holds a key.
    VaultNetwork network = Loaded(
        "[GENERAL]\r"
        "  smtp_server =  first.example.org  \r\n"
        "[Other]\r\n"
        "SMTP_SERVER=second.example.org\r\n"
        "note\nwith a lone LF\r\n"
        "QM_MAIL= a@b.c");
    // The first SMTP_SERVER line gives the value, even though it is spelled in lower case and the
    // second line stands in another section.
    EXPECT_EQ(network.SMTPServer(), "first.example.org");
    EXPECT_TRUE(network.SaveValues());
    // On save every line holding the key gets that value, whatever its section, and each key line
    // is rewritten as key=value without the blanks.
    EXPECT_EQ(vault.read("NETWORK.INI"),
              "[GENERAL]\r\n"
              "smtp_server=first.example.org\r\n"
              "[Other]\r\n"
              "SMTP_SERVER=first.example.org\r\n"
              "note\nwith a lone LF\r\n"
              "QM_MAIL=a@b.c\r\n");
}

// A key that is assigned but absent is inserted right after the first [GENERAL] head, in the order
// SMTP_SERVER then HTTP_PROXY. The head is matched regardless of case and of trailing blanks.
// Without that head a [GENERAL] section is appended, after an unterminated last line is first
// ended with CR LF. Existing key lines such as QM_MAIL stay where they are.
TEST_F(VaultNetworkTest, NewKeysGoRightBelowTheGeneralHead) {
    struct Case {
        const char* what;
        std::string file;
        std::string saved;
    };
    const Case cases[] = {
        {"head and keys", "x=1\r\n[General]\r\nQM_MAIL=q@x\r\n",
         "x=1\r\n[General]\r\nSMTP_SERVER=smtp.x\r\nHTTP_PROXY=p:3128\r\nQM_MAIL=q@x\r\n"},
        {"no general head: the section is added at the end", "[Mail]\r\nQM_MAIL=q@x\r\n",
         "[Mail]\r\nQM_MAIL=q@x\r\n[GENERAL]\r\nSMTP_SERVER=smtp.x\r\nHTTP_PROXY=p:3128\r\n"},
        {"no general head and no line end at the end", "[Mail]\r\nQM_MAIL=q@x",
         "[Mail]\r\nQM_MAIL=q@x\r\n[GENERAL]\r\nSMTP_SERVER=smtp.x\r\nHTTP_PROXY=p:3128\r\n"},
        {"head is the last line without line end", "QM_MAIL=q@x\r\n[GENERAL]",
         "QM_MAIL=q@x\r\n[GENERAL]\r\nSMTP_SERVER=smtp.x\r\nHTTP_PROXY=p:3128\r\n"},
        {"head with blanks around it", "[GENERAL] \r\nQM_MAIL=q@x\r\n",
         "[GENERAL] \r\nSMTP_SERVER=smtp.x\r\nHTTP_PROXY=p:3128\r\nQM_MAIL=q@x\r\n"},
        {"head is the last line with its line end", "[general]\r\n",
         "[general]\r\nSMTP_SERVER=smtp.x\r\nHTTP_PROXY=p:3128\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VaultNetwork network = Loaded(c.file);
        network.SMTPServer("smtp.x");
        network.ProxyServer("p:3128");
        EXPECT_TRUE(network.SaveValues());
        EXPECT_EQ(vault.read("NETWORK.INI"), c.saved);
    }
}

// A missing file and an empty one take the same path: the save creates the [GENERAL] head and
// writes the assigned keys below it, SMTP_SERVER first.
TEST_F(VaultNetworkTest, OptionsTypedWithoutAFileAreWrittenUnderANewGeneralSection) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "empty file" : "no file");
        fs::remove(vault.path() / "NETWORK.INI");
        if (present)
            vault.write("NETWORK.INI", "");
        VaultNetwork network;
        network.LoadValues(true);
        network.SMTPServer("smtp.example.org");
        network.MessageTo("support@example.org");
        EXPECT_TRUE(network.SaveValues()) << network.LastError();
        EXPECT_EQ(vault.read("NETWORK.INI"),
                  "[GENERAL]\r\nSMTP_SERVER=smtp.example.org\r\nQM_MAIL=support@example.org\r\n");
        network.LoadValues(true);
        EXPECT_EQ(network.SMTPServer(), "smtp.example.org");
        network.SMTPServer("other.example.org");
        EXPECT_TRUE(network.SaveValues());  // a second save finds the section it made
        // The second save replaces the value in its own line rather than adding a second head or
        // key.
        EXPECT_EQ(vault.read("NETWORK.INI"),
                  "[GENERAL]\r\nSMTP_SERVER=other.example.org\r\nQM_MAIL=support@example.org\r\n");
    }
}

TEST_F(VaultNetworkTest, BinaryJunkLosesNothing) {
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the embedded zero bytes; a plain literal would
    // end at the first one.
    const std::string junk = "\x00\xff\x1a no key\r\n\x80\x00 =\x00v\x00\r\n\n\n\x7f"s;
    VaultNetwork network = Loaded(junk);
    EXPECT_EQ(network.SMTPServer(), "");
    EXPECT_TRUE(network.SaveValues());
    // Only the one key line (key "\x80\x00", value "\x00v\x00") changes: it loses its space.
    EXPECT_EQ(vault.read("NETWORK.INI"), "\x00\xff\x1a no key\r\n\x80\x00=\x00v\x00\r\n\n\n\x7f"s);
}

TEST_F(VaultNetworkTest, MissingOrEmptyFileGivesEmptyProperties) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present)
            vault.write("NETWORK.INI", "");
        VaultNetwork network;
        network.LoadValues(true);
        EXPECT_EQ(network.SMTPServer(), "");
        EXPECT_EQ(network.MessageFrom(), "");
        EXPECT_EQ(network.FullEdit(), "");
        EXPECT_EQ(network.ConnectionType(), "");
    }
}

TEST_F(VaultNetworkTest, ALoadThatFindsNoFileKeepsTheTextOfTheLastLoad) {
    VaultNetwork network = Loaded("[GENERAL]\r\nQM_MAIL=q@x\r\n");
    fs::remove(vault.path() / "NETWORK.INI");
    // This load finds no file, so the table of values is emptied, while the text of the previous
    // load is kept for the next save.
    network.LoadValues(true);
    EXPECT_EQ(network.MessageTo(), "");  // the table is empty
    EXPECT_TRUE(network.SaveValues());
    // Nothing was assigned, so the save writes the kept text back unchanged and the removed file
    // reappears with its old content.
    EXPECT_EQ(vault.read("NETWORK.INI"), "[GENERAL]\r\nQM_MAIL=q@x\r\n");
}

TEST_F(VaultNetworkTest, AFileThatCannotBeReadIsNeverOverwritten) {
    vault.write("NETWORK.INI", kAllKeys);
    VaultNetwork network;
    {
        // While faults is in scope reads fail, so this load learns nothing; the fault ends with
        // the block, before the save.
        nvx::qmvault::ScopedFaults faults(nvx::qmvault::kReadFails);
        network.LoadValues(true);
    }
    EXPECT_EQ(network.SMTPServer(), "");
    network.SMTPServer("other.example.org");
    network.ConnectionType("1");
    // After a load that could not read the file, the save refuses outright: the file is not
    // replaced by one built from the empty table, and the registry Type is not written either.
    EXPECT_FALSE(network.SaveValues());
    EXPECT_EQ(network.LastError(), "Cannot read NETWORK.INI: Input/output error");
    EXPECT_EQ(vault.read("NETWORK.INI"), kAllKeys);
    EXPECT_EQ(ReadSetting(kProduct, kSection, "Type", ""), "");  // a failed save changes nothing
}

}  // namespace
}  // namespace nvxwin
