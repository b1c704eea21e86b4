/*
 * Each check either returns or throws the InvalidArgument error built below, which the bus hands
 * back to the caller in place of a reply. Nothing is kept between calls. BusText decides between
 * keeping the bytes and reading them as Latin-1 by a small UTF-8 walk.
 */
#include "CallArguments.h"

#include <algorithm>

#include "nvxservice/BusNames.h"
#include "nvxwin/usecases/FirmwarePassword.h"
#include "nvxwin/vault/AnsiText.h"
#include "nvxwin/vault/ConnectionRules.h"

namespace nvxd {
namespace {

constexpr size_t kMaxLocaleName = 64;

// Accepts only letters, digits and _ . @ -, up to 64 bytes: "de_DE.UTF-8" passes, but an empty
// name or one with a slash fails.
bool LocaleNameAcceptable(const std::string& name) {
    return !name.empty() && name.size() <= kMaxLocaleName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '.' || c == '@' || c == '-';
           });
}

bool ValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three; any other lead is marked 9 and refused.
        size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        // A sequence cut off by the end is refused: the Latin-1 byte 0xE9 alone reads as a
        // three-byte lead with no room and fails, while 0xC3 0xA9 has its one 10xxxxxx byte and
        // passes.
        if (more == 9 || i + more >= text.size())
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

sdbus::Error InvalidArgument(const std::string& text) {
    return sdbus::Error(std::string(nvxservice::kErrorPrefix) + "InvalidArgument",
                        text + "; nothing was changed");
}

Caller CallerOf(const sdbus::IObject& object, const std::map<std::string, sdbus::Variant>& options) {
    Caller caller;
    const auto* call = object.getCurrentlyProcessedMessage();
    caller.sender = call ? call->getSender() : "";
    for (const auto& [key, value] : options) {
        // Any other key, a value of another type, or an empty or unacceptable language throws, so
        // one bad option fails the whole call; keys not given keep Caller's defaults.
        if (key == "interactive" && value.containsValueOfType<bool>())
            caller.interactive = value.get<bool>();
        else if (key == "language" && value.containsValueOfType<std::string>() &&
                 LocaleNameAcceptable(value.get<std::string>()))
            caller.language = value.get<std::string>();
        else
            throw InvalidArgument("option \"" + key +
                                  "\": expected \"interactive\" (b) or \"language\" (s, a locale name)");
    }
    return caller;
}

void CheckFields(const std::map<std::string, std::string>& fields, std::initializer_list<const char*> allowed,
                 size_t maxLength, const char* what) {
    if (fields.empty())
        throw InvalidArgument(std::string("no ") + what + " given");
    for (const auto& [key, value] : fields) {
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* k) { return key == k; }) ==
            allowed.end())
            throw InvalidArgument("\"" + key.substr(0, 40) + "\" is no " + what);
        if (value.size() > maxLength)
            throw InvalidArgument(key + ": too long");
    }
}

void CheckVersion(const std::string& version) {
    // Lowercase only: uppercase hex digits are refused.
    if (version.size() != 64 || !std::all_of(version.begin(), version.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        throw InvalidArgument("version: the version a read gave (64 hex digits)");
}

void CheckBIOSPassword(const std::string& password) {
    constexpr size_t kMaxPassword = 256;
    if (password.size() > kMaxPassword)
        throw InvalidArgument("bios_password: too long");
    try {
        std::string bytes = nvxwin::usecases::FirmwarePassword(password);
        // The converted bytes only show whether FirmwarePassword refuses; they are zeroed before
        // going out of scope. Exceptions other than Refusal pass through unchanged.
        bytes.assign(bytes.size(), '\0');
    } catch (const nvxwin::usecases::Refusal& refusal) {
        throw InvalidArgument(refusal.what());
    }
}

std::string BusText(const std::string& text) {
    return ValidUtf8(text) ? text : nvxwin::FromLatin1(text);
}

}  // namespace nvxd
