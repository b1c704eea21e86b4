/*
 * Tests the text form of a hive: FormatRegText writes a Key tree under a named root, and
 * ParseRegText reads text back into either a root or an error with its 1-based line. The cases
 * cover the exact output for each value type, lossless round trips, case-blind merging of key and
 * value names, input in other writers' styles, and text that must be refused.
 */
#include <gtest/gtest.h>

#include "nvx/registry/RegText.h"

using namespace nvx::registry;

namespace {

constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";

std::string Header() {
    return std::string(kRegHeader) + "\n\n";
}

// Builds raw bytes from ints; 0xff becomes the char with that bit pattern.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string data;
    for (int b : bytes) data.push_back(static_cast<char>(b));
    return data;
}

// A literal with its zero bytes.
template <std::size_t N>
std::string Lit(const char (&text)[N]) {
    // N counts the literal's own terminating zero, so Lit("a\0") is the two bytes 'a' and zero,
    // where a std::string built from the pointer alone would stop at the first zero.
    return std::string(text, N - 1);
}

}  // namespace

TEST(RegText, EveryTypeSurvivesARoundTrip) {
    Key root{std::string(kRoot)};
    Key& key = root.AddSubKey("Software").AddSubKey("Types");
    const std::vector<Value> values = {
        {"", REG_SZ, Lit("default\0")},
        {"Plain", REG_SZ, Lit("a \"quoted\" C:\\path \xe9\tx\0")},
        {"Empty", REG_SZ, Lit("\0")},
        {"NoZero", REG_SZ, "ab"},
        {"NoBytes", REG_SZ, ""},
        {"TwoZeros", REG_SZ, Lit("ab\0\0")},
        {"Lines", REG_SZ, Lit("a\r\nb\0")},
        {"Number", REG_DWORD, Bytes({0x2a, 0, 0, 0})},
        {"Max", REG_DWORD, Bytes({0xff, 0xff, 0xff, 0xff})},
        {"ShortDword", REG_DWORD, Bytes({1, 2})},
        {"Blob", REG_BINARY, Bytes({1, 0, 0xff})},
        {"NoBlob", REG_BINARY, ""},
        {"Multi", REG_MULTI_SZ, Lit("a\0b\0\0")},
        {"Big", REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"Foreign", 0x12345, Bytes({9})},
        {"Name with \\ and \"", REG_NONE, ""},
    };
    // Values keep the order they were set in through formatting and parsing, which the
    // index-by-index comparison below relies on.
    for (const auto& value : values) key.SetValue(value.name, value.type, value.data);

    const auto text = FormatRegText(root, kRoot);
    // A REG_SZ ending in one zero prints as a quoted string without it, while NoZero and NoBytes
    // fall back to hex(1). A 4-byte DWORD prints its little-endian value as eight hex digits, so
    // 2a 00 00 00 gives 0000002a; a 2-byte one becomes hex(4), and an unknown type keeps its
    // number in hex(...).
    for (const char* line :
         {"[HKEY_LOCAL_MACHINE\\Software\\Types]\n", "@=\"default\"\n",
          "\"Plain\"=\"a \\\"quoted\\\" C:\\\\path \xe9\tx\"\n", "\"Empty\"=\"\"\n",
          "\"NoZero\"=hex(1):61,62\n", "\"NoBytes\"=hex(1):\n", "\"Number\"=dword:0000002a\n",
          "\"ShortDword\"=hex(4):01,02\n", "\"Blob\"=hex:01,00,ff\n", "\"Foreign\"=hex(12345):09\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    const auto parsed = ParseRegText(text, kRoot);
    ASSERT_TRUE(parsed.root) << parsed.error;
    const Key* back = parsed.root->Find({"Software", "Types"});
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Values().size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back->Values()[i].name, values[i].name);
        EXPECT_EQ(back->Values()[i].type, values[i].type) << values[i].name;
        EXPECT_EQ(back->Values()[i].data, values[i].data) << values[i].name;
    }
    EXPECT_EQ(FormatRegText(*parsed.root, kRoot), text);
}

TEST(RegText, NamesAreCaseBlindAndKeepTheirFirstCase) {
    // The second and third sections name the first key again in other cases, the root included.
    const auto parsed = ParseRegText(Header() +
                                         "[HKEY_LOCAL_MACHINE\\Software\\Quorvan]\n\"Type\"=\"0\"\n\n"
                                         "[hkey_local_machine\\SOFTWARE\\quorvan\\Sub]\n\n"
                                         "[HKEY_LOCAL_MACHINE\\software\\QUORVAN]\n\"TYPE\"=\"1\"\n",
                                     kRoot);
    ASSERT_TRUE(parsed.root) << parsed.error;
    const Key* key = parsed.root->Find({"SOFTWARE", "quorvan"});
    ASSERT_TRUE(key);
    // The key keeps the case it was first written in, and the later TYPE replaces Type's data but
    // not its name.
    EXPECT_EQ(key->Name(), "Quorvan");
    ASSERT_EQ(key->Values().size(), 1u);
    EXPECT_EQ(key->Values()[0].name, "Type");
    EXPECT_EQ(key->Values()[0].data, Lit("1\0"));
    EXPECT_TRUE(key->FindSubKey("SUB"));
    EXPECT_EQ(parsed.root->FindSubKey("software")->Name(), "Software");
}

TEST(RegText, ReadsWhatOtherWritersProduce) {
    // Windows line breaks, a byte-order mark, comments, upper-case hex and wrapped hex lists.
    const auto parsed = ParseRegText(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "; exported\r\n"
        "[HKEY_LOCAL_MACHINE\\A]\r\n"
        "\"Bin\"=hex:0A,0b, \\\r\n"
        "  0c\r\n"
        "\"D\" = dword:2A\r\n",
        kRoot);
    ASSERT_TRUE(parsed.root) << parsed.error;
    const Key* key = parsed.root->FindSubKey("A");
    ASSERT_TRUE(key);
    // 0A,0b and the wrapped 0c become bytes 10, 11 and 12; dword:2A, with spaces around the equals
    // sign, becomes four little-endian bytes.
    EXPECT_EQ(key->FindValue("Bin")->data, Bytes({10, 11, 12}));
    EXPECT_EQ(key->FindValue("D")->data, Bytes({42, 0, 0, 0}));

    // A list that is only blanks and a continuation (the line after it blank too) is empty; the
    // reader once looked one byte before it for another backslash.
    const auto blanks = ParseRegText(
        Header() + "[HKEY_LOCAL_MACHINE\\A]\r\n\"E\"=hex: \\\r\n \t\r\n\"F\"=hex:\\\r\n  \r\n", kRoot);
    ASSERT_TRUE(blanks.root) << blanks.error;
    EXPECT_EQ(blanks.root->FindSubKey("A")->FindValue("E")->data, "");
    EXPECT_EQ(blanks.root->FindSubKey("A")->FindValue("F")->data, "");

    // Empty text is an empty tree, not an error, while any text with content must start with the
    // header.
    const auto empty = ParseRegText("", kRoot);
    ASSERT_TRUE(empty.root);
    EXPECT_EQ(empty.root->SubKeyCount(), 0u);
}

TEST(RegText, RefusesWhatIsNotAHive) {
    struct Case {
        std::string text;
        std::size_t line;
    };
    const Case cases[] = {
        {"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n", 1},
        {"hello world", 1},
        {Lit("\x7f"
             "ELF\x02\x01\x01\0\0\0"),
         1},
        {Header() + "\"a\"=\"b\"\n", 3},                                // value before any key
        {Header() + "[HKEY_CURRENT_USER\\A]\n", 3},                     // another root
        {Header() + "[-HKEY_LOCAL_MACHINE\\A]\n", 3},                   // deletion entry
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=-\n", 4},           // deletion entry
        {Header() + "[HKEY_LOCAL_MACHINE\\A\\\\B]\n", 3},               // empty key name
        {Header() + "[HKEY_LOCAL_MACHINE\\A\n", 3},                     // no closing bracket
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"open\n", 4},      // unterminated string
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"x\\n\"\n", 4},    // unknown escape
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"x\" junk\n", 4},  // text after a string
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:123456789\n", 4},
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:\n", 4},
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:1,2\n", 4},
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex(zz):01\n", 4},
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\\\n", 4},  // continuation at the end
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=text\n", 4},
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\nA=\"b\"\n", 4},
        {Header() + Lit("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\0c\"\n"), 4},
        {Header() + "[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\x01"
                    "c\"\n",
         4},
    };
    // Among the unmarked cases: nine hex digits, more than 32 bits hold; an empty dword; one-digit
    // hex bytes; a non-hex type; bare text as data; an unquoted name; and a zero byte or control
    // character inside quotes.
    for (const auto& c : cases) {
        const auto parsed = ParseRegText(c.text, kRoot);
        EXPECT_FALSE(parsed.root) << c.text;
        EXPECT_FALSE(parsed.error.empty()) << c.text;
        EXPECT_EQ(parsed.errorLine, c.line) << c.text << ": " << parsed.error;
    }
}
