/*
 * Builds the dial-up download warning from loaded texts joined by CRLF, with blank lines after the
 * opening message and before the closing question.
 */
#include "nvxwin/net/DialUpWarning.h"

#include "nvxwin/texts/Texts.h"

namespace nvxwin {

std::string DialUpDownloadWarning() {
    const char* crLf = "\r\n";
    return LoadText(txt::kMsgDialUpTakesLong) + crLf + crLf + LoadText(txt::kMsgEstimatedTime) + crLf +
           LoadText(txt::kMsgEstimate28k) + crLf + LoadText(txt::kMsgEstimate33k) + crLf +
           LoadText(txt::kMsgEstimate56k) + crLf + crLf + LoadText(txt::kMsgProceed);
}

}  // namespace nvxwin
