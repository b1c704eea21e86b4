/*
 * Looks up localized texts in the generated table, which is sorted by id. Each language has a
 * block of 5000 ids, so a text number n in language index L is found at id n - 1000 + 5000 * L.
 * For example, number 1005 with index 2 is id 10005. Font sizes sit at 65000 + L. The current
 * index is one shared global, set directly or by ChooseLanguage from the user's locale id.
 */
#include "nvxwin/texts/Texts.h"

#include <algorithm>
#include <charconv>

#include "TextTable.h"
#include "nvx/system/Locale.h"

namespace nvxwin {
namespace {

constexpr std::int64_t kFirstNumber = 1000;
constexpr std::int64_t kBlockStride = 5000;
constexpr std::int64_t kFontSizeBaseId = 65000;

// Shared by every lookup; it stays English until ChooseLanguage or SetLanguageIndex changes it.
std::int16_t gLanguageIndex = kEnglish;

}  // namespace

ResourceNotFound::ResourceNotFound(std::int64_t id)
    : std::runtime_error("Resource with identifier '" + std::to_string(id) + "' not found"), id_(id) {}

std::int16_t LanguageIndex() {
    return gLanguageIndex;
}

void SetLanguageIndex(std::int16_t index) {
    gLanguageIndex = index;
}

std::int16_t LanguageIndexForLocale(std::uint32_t lcid) {
    // The low ten bits hold the primary language, so 0x0407 and 0x0807 both give 0x07, German.
    switch (lcid & 0x3FF) {
        case 0x04:  // Chinese: Taiwan and Hong Kong write traditional characters
            // 1028 is 0x0404 and 3076 is 0x0C04; other Chinese ids such as 2052 (0x0804) get
            // simplified characters.
            return (lcid == 1028 || lcid == 3076) ? kChineseTraditional : kChineseSimplified;
        case 0x07:
            return kGerman;
        case 0x0A:
            return kSpanish;
        case 0x0C:
            return kFrench;
        case 0x10:
            return kItalian;
        case 0x11:
            return kJapanese;
        case 0x16:
            return kPortuguese;
        default:
            return kEnglish;
    }
}

void ChooseLanguage() {
    SetLanguageIndex(LanguageIndexForLocale(nvx::sys::UserDefaultLCID()));
}

std::optional<std::string_view> ResourceString(std::int64_t id) {
    const auto* begin = detail::kTextResources;
    const auto* end = begin + detail::kTextResourceCount;
    // The binary search relies on the table being sorted by id.
    const auto* it = std::lower_bound(
        begin, end, id, [](const detail::TextResource& r, std::int64_t value) { return r.id < value; });
    // An entry with empty text is treated as missing.
    if (it == end || it->id != id || it->text.empty())
        return std::nullopt;
    return it->text;
}

std::optional<std::string> FindText(std::int64_t number) {
    const auto text = ResourceString(number - kFirstNumber + kBlockStride * LanguageIndex());
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

std::string LoadText(std::int64_t number) {
    if (auto text = FindText(number))
        return *std::move(text);
    // The exception carries the computed table id, not the number the caller passed.
    throw ResourceNotFound(number - kFirstNumber + kBlockStride * LanguageIndex());
}

std::optional<int> FormFontSize() {
    const auto text = ResourceString(kFontSizeBaseId + LanguageIndex());
    if (!text)
        return std::nullopt;
    int size = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), size);
    // The whole text must be a positive decimal number; "12pt" or "0" gives no size.
    if (error != std::errc() || end != text->data() + text->size() || size <= 0)
        return std::nullopt;
    return size;
}

// Copies bytes up to the first zero, or all 32 if none is zero, so the input needs no terminator.
std::string BytesToText(std::span<const std::uint8_t, 32> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0)
            break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

}  // namespace nvxwin
