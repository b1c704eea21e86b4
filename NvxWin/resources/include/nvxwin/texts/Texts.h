#pragma once
// The localized text table of NvxWin.
//
// Every text the program shows has a text number (1000..1854). The table holds nine language
// blocks of the same texts; text number N of the current language is the string resource
// N - 1000 + 5000 x LanguageIndex(). Resources 65000..65008 hold the point size of the window font
// of each language. Texts are UTF-8. Code names the numbers: LoadText(txt::kButtonOK), not 1600.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "nvxwin/texts/TextIds.h"

namespace nvxwin {

// Language indexes, in block order.
enum LanguageBlock : std::int16_t {
    kEnglish = 0,
    kFrench = 1,
    kItalian = 2,
    kGerman = 3,
    kSpanish = 4,
    kPortuguese = 5,
    kJapanese = 6,
    kChineseTraditional = 7,
    kChineseSimplified = 8,
};
inline constexpr int kLanguageCount = 9;

// Raised by LoadText for a number that has no text in the current language.
class ResourceNotFound : public std::runtime_error {
public:
    explicit ResourceNotFound(std::int64_t id);
    std::int64_t id() const { return id_; }

private:
    std::int64_t id_;
};

// The process-wide language block: 0 (English) until ChooseLanguage or SetLanguageIndex runs.
std::int16_t LanguageIndex();
void SetLanguageIndex(std::int16_t index);

// The block for a Windows locale id, by its primary language (the low ten bits): Chinese of Taiwan
// (1028) and Hong Kong (3076) read traditional characters, every other Chinese simplified ones;
// German, Spanish, French, Italian, Japanese and Portuguese have their own blocks; the rest English.
std::int16_t LanguageIndexForLocale(std::uint32_t lcid);

// Sets LanguageIndex from the user's locale (LC_ALL, LC_MESSAGES, LANG).
void ChooseLanguage();

// The text of a number in the current language; throws ResourceNotFound when there is none.
std::string LoadText(std::int64_t number);

// The same without the exception: nullopt when the number has no text.
std::optional<std::string> FindText(std::int64_t number);

// A raw string resource by its id (no text-number rule), e.g. the font sizes at 65000 + index.
std::optional<std::string_view> ResourceString(std::int64_t id);

// The point size of the window font of the current language (resource 65000 + LanguageIndex);
// nullopt when that resource is missing or not a number.
std::optional<int> FormFontSize();

// The characters before the first zero byte of a 32-byte field (a font's face name), at most 32.
std::string BytesToText(std::span<const std::uint8_t, 32> bytes);

}  // namespace nvxwin
