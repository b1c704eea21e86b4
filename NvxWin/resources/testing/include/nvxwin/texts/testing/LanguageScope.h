#pragma once
// Switches the process-wide language block for one scope and puts the old one back.
#include "nvxwin/texts/Texts.h"

namespace nvxwin::test {

class LanguageScope {
public:
    explicit LanguageScope(std::int16_t index) : old_(LanguageIndex()) { SetLanguageIndex(index); }
    ~LanguageScope() { SetLanguageIndex(old_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    std::int16_t old_;
};

}  // namespace nvxwin::test
