/*
 * Converts a UTF-8 password to its Latin-1 bytes for the firmware. Any character outside Latin-1
 * makes ToLatin1 fail, and it is refused as InvalidArgument.
 */
#include "nvxwin/usecases/FirmwarePassword.h"

#include "nvxwin/usecases/Backend.h"
#include "nvxwin/vault/AnsiText.h"

namespace nvxwin::usecases {

std::string FirmwarePassword(const std::string& utf8) {
    std::string bytes;
    if (!ToLatin1(utf8, bytes))
        throw Refusal(RefusalKind::InvalidArgument,
                      "The BIOS password holds a character the firmware does not take: only Latin-1 "
                      "characters (such as a-z, digits, \u00e4, \u00e9, \u00df) can be part of it.");
    return bytes;
}

}  // namespace nvxwin::usecases
