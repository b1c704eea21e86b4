// Checks every translated block against the English one: the same numbers, access keys in the
// form each language uses, and the names, numbers and punctuation that must survive translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "nvxwin/texts/Texts.h"

using namespace nvxwin;

namespace {

// Resource ids of one language block lie 5000 apart: block b holds text number N at N - 1000 +
// 5000 b.
constexpr int kStride = 5000;

// Reads a block straight from the raw resources, bypassing LanguageIndex, so all blocks can be
// compared in one process; block 4, number 1600 gives id 20600.
std::optional<std::string> BlockText(int block, int number) {
    const auto text = ResourceString(number - 1000 + kStride * block);
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

// Tries all numbers 1000..5999, not just the known ranges, so a stray text anywhere in the block
// is collected too.
std::map<int, std::string> Block(int block) {
    std::map<int, std::string> texts;
    for (int number = 1000; number < 1000 + kStride; ++number)
        if (auto text = BlockText(block, number))
            texts.emplace(number, *text);
    return texts;
}

// A translated block counts as present when its font-size resource 65000 + block exists; English,
// block 0, is the reference and is left out.
std::vector<int> TranslatedBlocks() {
    std::vector<int> blocks;
    for (int block = 1; block < kLanguageCount; ++block)
        if (ResourceString(65000 + block))
            blocks.push_back(block);
    return blocks;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Counts without overlap, resuming past each match, so "&&&" holds "&&" once. A longer fixed name
// that contains a shorter one adds to both counts, in source and translation alike.
int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

// The closing punctuation of a text, with the full-width forms of Japanese and Chinese.
std::string Closing(const std::string& s) {
    // The three-dot form is tried before the single dot, which would otherwise match its last
    // character and report "." for an ellipsis. Each escaped form reports the same kind as its
    // ASCII twin, so a translation may use either.
    const std::pair<const char*, const char*> forms[] = {
        {"...", "..."}, {"\xE2\x80\xA6", "..."}, {":", ":"}, {"\xEF\xBC\x9A", ":"},
        {"?", "?"},     {"\xEF\xBC\x9F", "?"},   {"!", "!"}, {"\xEF\xBC\x81", "!"},
        {".", "."},     {"\xE3\x80\x82", "."},
    };
    for (const auto& [form, kind] : forms)
        if (EndsWith(s, form))
            return kind;
    // Empty when nothing matches, so an English text without closing punctuation requires a
    // translation without any.
    return "";
}

// The access key of a caption: the character after the single "&" (nullopt without one).
std::optional<std::string> AccessKey(const std::string& caption) {
    // Only the first "&" is looked at; a trailing "&" with nothing after it gives nullopt.
    const auto at = caption.find('&');
    if (at == std::string::npos || at + 1 >= caption.size())
        return std::nullopt;
    const unsigned char lead = caption[at + 1];
    // The UTF-8 lead byte gives the sequence length, so a non-ASCII key is taken whole (a lead of
    // 0xC3 takes two bytes). Only a one-byte key is lowercased, so "&S" and "&s" compare equal.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::string key = caption.substr(at + 1, length);
    if (length == 1)
        key[0] = static_cast<char>(std::tolower(lead));
    return key;
}

// Indexed by block number in LanguageBlock order, for the failure messages.
const char* const kBlockNames[] = {"English",
                                   "French",
                                   "Italian",
                                   "German",
                                   "Spanish",
                                   "Portuguese",
                                   "Japanese",
                                   "Chinese (traditional)",
                                   "Chinese (simplified)"};

bool IsChinese(int block) {
    return block == kChineseTraditional || block == kChineseSimplified;
}

// Menus of the main window and the captions on each, whose access keys must differ.
const std::vector<std::vector<int>> kMenus = {
    {1000, 1009, 1018, 1013, 1012, 1015},              // the menu bar
    {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008},  // Support Ticket
    {1010, 1004, 1011},                                // BIOS
    {1004, 1011},                                      // Norvex
    {1016, 1017},                                      // Help
};

// Product, company and technical names that every language keeps as they are.
const char* const kFixedNames[] = {
    "Norvex for Windows", "Norvex", "Quorvan-Miradex", "QM", "BIOS", "SMTP", "HTTP", "URL", "LAN",
    "Internet Explorer",  "CD-ROM"};

}  // namespace

// The nine ranges hold 19 + 9 + 41 + 25 + 18 + 20 + 4 + 63 + 55 = 254 numbers; the size is checked
// as well as each range, so a text outside the ranges fails even when every range is full.
TEST(TextTable, EnglishBlockHasTheNineRanges) {
    const auto english = Block(kEnglish);
    EXPECT_EQ(english.size(), 254u);
    const std::pair<int, int> ranges[] = {{1000, 1018}, {1100, 1108}, {1200, 1240},
                                          {1300, 1324}, {1400, 1417}, {1500, 1519},
                                          {1600, 1603}, {1700, 1762}, {1800, 1854}};
    size_t expected = 0;
    for (const auto& [first, last] : ranges) {
        for (int n = first; n <= last; ++n) EXPECT_TRUE(english.count(n)) << n;
        expected += last - first + 1;
    }
    EXPECT_EQ(english.size(), expected);
}

// TranslatedBlocks relies on this resource to decide which blocks are checked at all.
TEST(TextTable, EveryLanguageIsPresent) {
    for (int block = 0; block < kLanguageCount; ++block)
        EXPECT_TRUE(ResourceString(65000 + block)) << kBlockNames[block];
}

TEST(TextTable, BlocksHoldTheEnglishNumbers) {
    const auto english = Block(kEnglish);
    for (int block : TranslatedBlocks()) {
        const auto texts = Block(block);
        for (const auto& [number, text] : english)
            EXPECT_TRUE(texts.count(number)) << kBlockNames[block] << " lacks " << number;
        for (const auto& [number, text] : texts)
            EXPECT_TRUE(english.count(number)) << kBlockNames[block] << " has extra " << number;
    }
    // Nothing lives between the blocks and the font sizes.
    for (int id = kStride * kLanguageCount; id < 65000; ++id) ASSERT_FALSE(ResourceString(id)) << id;
    // Font sizes stop at 65008, one per language.
    EXPECT_FALSE(ResourceString(65000 + kLanguageCount));
}

TEST(TextTable, AccessKeysFollowEachLanguagesConvention) {
    const auto english = Block(kEnglish);
    // A Chinese caption is words without "&", then the key in parentheses as an uppercase letter
    // or digit, optionally followed by three dots: a caption ending "(&S)..." matches and captures
    // S.
    const std::regex chineseKey(R"(^[^&]+\(&([A-Z0-9])\)(\.\.\.)?$)");
    for (int block : TranslatedBlocks()) {
        const std::string name = kBlockNames[block];
        for (const auto& [number, source] : english) {
            const auto text = BlockText(block, number).value_or("");
            const auto englishKey = AccessKey(source);
            // No language may add a key where English has none, and Japanese carries none at all.
            if (!englishKey || block == kJapanese) {
                EXPECT_EQ(Count(text, "&"), 0) << name << " " << number << ": " << text;
            } else if (IsChinese(block)) {
                std::smatch match;
                ASSERT_TRUE(std::regex_match(text, match, chineseKey))
                    << name << " " << number << ": " << text;
                // Lowercased to AccessKey's form, so "(&S)" agrees with an English "&Save".
                EXPECT_EQ(std::string(1, static_cast<char>(std::tolower(match[1].str()[0]))), *englishKey)
                    << name << " " << number << " keeps the English key letter: " << text;
            } else {
                // Exactly one key, though the letter may differ from the English one.
                EXPECT_EQ(Count(text, "&"), 1) << name << " " << number << ": " << text;
                const auto key = AccessKey(text);
                ASSERT_TRUE(key) << name << " " << number;
                // A single-byte key must be a letter or digit; a multi-byte key, such as an
                // accented letter, is accepted.
                EXPECT_FALSE(key->size() == 1 && !std::isalnum(static_cast<unsigned char>((*key)[0])))
                    << name << " " << number << " marks a non-letter: " << text;
            }
        }
        if (block == kJapanese)
            continue;
        // Captions on the same menu need distinct keys; a caption on several menus is checked in
        // each.
        for (const auto& menu : kMenus) {
            std::map<std::string, int> keys;
            for (int number : menu) {
                const auto key = AccessKey(BlockText(block, number).value_or(""));
                if (!key)
                    continue;
                // emplace keeps the first caption that took a key, so a clash names both numbers.
                const auto [it, fresh] = keys.emplace(*key, number);
                EXPECT_TRUE(fresh) << name << ": " << number << " and " << it->second << " share the key "
                                   << *key;
            }
        }
    }
}

TEST(TextTable, NamesNumbersAndPunctuationSurvive) {
    const auto english = Block(kEnglish);
    // Matches an integer or a decimal such as 2.5; each one in the English text must appear in the
    // translation.
    const std::regex numberPattern(R"(\d+(\.\d+)?)");
    for (int block : TranslatedBlocks()) {
        const std::string name = kBlockNames[block];
        for (const auto& [number, source] : english) {
            const auto text = BlockText(block, number).value_or("");
            const std::string where = name + " " + std::to_string(number) + ": " + text;
            // A translation may repeat a name but not drop one.
            for (const char* fixed : kFixedNames)
                EXPECT_GE(Count(text, fixed), Count(source, fixed)) << where << " lost \"" << fixed << "\"";
            // Numbers stay, with a decimal comma where the language writes one.
            std::string digits = std::regex_replace(text, std::regex(R"((\d),(\d))"), "$1.$2");
            // A translated "1,5" was rewritten to "1.5" above, so a decimal comma still matches
            // the English point.
            for (std::sregex_iterator it(source.begin(), source.end(), numberPattern), end; it != end; ++it)
                EXPECT_NE(digits.find(it->str()), std::string::npos) << where << " lost " << it->str();
            EXPECT_EQ(StartsWith(text, "- "), StartsWith(source, "- ")) << where << " (list dash)";
            EXPECT_EQ(Closing(text), Closing(source)) << where << " (closing punctuation)";
            EXPECT_EQ(text.find_first_of("\t\n"), std::string::npos) << where;
            // A missing number also shows up here, as value_or makes it empty.
            EXPECT_FALSE(text.empty() || text.front() == ' ' || text.back() == ' ') << where << " (blanks)";
        }
    }
}
