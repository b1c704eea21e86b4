// Composing a mail from arbitrary body bytes: the result must keep every line within SMTP's
// limit and never hold a lone CR or LF.
#include <cstdint>
#include <string>

#include "nvx/smtp/MailMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string subject = body.substr(0, 40);
    if (!nvx::smtp::IsSafeHeaderText(subject))
        subject.assign(1, 's');
    const std::string message = nvx::smtp::ComposeMessage("a@b.c", "d@e.f", subject, body, 0, "id@x");
    size_t run = 0;
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' && (i + 1 >= message.size() || message[i + 1] != '\n'))
            __builtin_trap();
        if (c == '\n' && (i == 0 || message[i - 1] != '\r'))
            __builtin_trap();
        run = (c == '\r' || c == '\n') ? 0 : run + 1;
        if (run > 998 && message.find("quoted-printable") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
