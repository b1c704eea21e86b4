#include "ModelTexts.h"

#include "nvxwin/Texts.h"

namespace nvxwin::model {
namespace {
constexpr int kNotAvailable = 1720;
constexpr int kUnknown = 1721;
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
