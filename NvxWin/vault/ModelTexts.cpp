#include "ModelTexts.h"

#include "nvxwin/texts/Texts.h"

namespace nvxwin::model {
namespace {
constexpr int kNotAvailable = txt::kMsgNotAvailable;
constexpr int kUnknown = txt::kMsgUnknown;
}  // namespace

// The table holds both texts in every language; the English words only guard the models'
// "never fails" against a table built without them.
std::string NotAvailableText() {
    return FindText(kNotAvailable).value_or("Not available");
}

std::string UnknownText() {
    return FindText(kUnknown).value_or("Unknown");
}

}  // namespace nvxwin::model
