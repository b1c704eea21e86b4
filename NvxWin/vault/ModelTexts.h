#pragma once
// The two texts the models read for what they have not learnt, in the user's language (UTF-8,
// as the text table holds them).
#include <string>

namespace nvxwin::model {

std::string NotAvailableText();  // text 1720, "Not available" in English
std::string UnknownText();       // text 1721, "Unknown" in English

}  // namespace nvxwin::model
