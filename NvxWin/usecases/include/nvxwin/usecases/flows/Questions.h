#pragma once
// What a flow asks the person who started it, and what it tells them on the way. The windows
// answer with message boxes and the password dialog; `nvx` with its prompts, or from its flags
// (--yes, --offline, --no-restart, --password-stdin). Texts are UTF-8 and may hold CR LF line
// ends, as the program's table has them.
#include <optional>
#include <string>

namespace nvxwin::usecases::flows {

// Which question is asked, for a front end that answers some of them from its flags.
enum class QuestionId {
    CheckTheWeb,      // "connect now?" before BIOS info and package info
    UseCurrentImage,  // the download failed: flash the image already in the Vault?
    ConfirmFlash,     // the flash requirements: go on?
    RestartNow,       // before a ticket refresh: restart now, later, or not at all
};

struct Question {
    QuestionId id;
    std::string text;
    std::string title;
};

enum class Answer { Yes, No, Cancel };

class Questions {
public:
    virtual ~Questions() = default;
    // Yes or No, No preselected; true for Yes.
    virtual bool YesNo(const Question& question) = 0;
    // Yes, No or Cancel, Cancel preselected.
    virtual Answer YesNoCancel(const Question& question) = 0;
    // The BIOS administrator password (UTF-8) under `title`; nothing when the user cancelled.
    virtual std::optional<std::string> BIOSPassword(const std::string& title) = 0;
    // A failure on the way that the flow goes on from (it asks next what to do).
    virtual void Tell(const std::string& text, const std::string& title) = 0;
};

}  // namespace nvxwin::usecases::flows
