/*
 * Writes all of nvx's output in one of three modes. Json puts one JSON object per line on out:
 * progress events, then a result that carries any text gathered by Text. Terminal redraws a
 * progress bar on err, and Lines prints each step name on err. Step starts a step and resets
 * progress, while Progress and TransferSize feed the bar and its rate. Text and Result first close
 * any drawn bar with a newline.
 */
#include "nvxcli/Output.h"

#include <algorithm>
#include <cstdint>

#include <unistd.h>

#include "nvxcli/ExitCodes.h"

namespace nvxcli {
namespace {

constexpr int kBarWidth = 30;

// Divides by 1024 up to GB/s: 3,500,000 gives 3417.97 KB/s, then 3.34 MB/s, shown as "3.3 MB/s".
std::string Rate(double bytesPerSecond) {
    const char* units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
    int unit = 0;
    while (bytesPerSecond >= 1024 && unit < 3) {
        bytesPerSecond /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", bytesPerSecond, units[unit]);
    return text;
}

}  // namespace

const char* ExitName(int code) {
    switch (code) {
        case kDone:
            return "done";
        case kFailed:
            return "failed";
        case kUsage:
            return "usage";
        case kNotAvailable:
            return "not-available";
        case kNeedsAdmin:
            return "needs-administrator";
        case kCancelled:
            return "cancelled";
        case kNoPartition:
            return "no-utility-partition";
        default:
            return "unknown";
    }
}

Output::Mode Output::Choose(bool json) {
    if (json)
        return Mode::Json;
    // The bar and step lines go to err, so err being a terminal decides between Terminal and
    // Lines.
    return ::isatty(STDERR_FILENO) ? Mode::Terminal : Mode::Lines;
}

Output::Output(Mode mode, std::FILE* out, std::FILE* err) : mode_(mode), out_(out), err_(err) {}

// Drops each '\r' directly before '\n', turning CRLF into LF; a lone '\r' stays.
std::string Output::Plain(std::string text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    return plain;
}

std::string Output::Lines(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Columns on a terminal: one per character, two for the wide East Asian ones.
    const auto columns = [](const std::string& text) {
        size_t count = 0;
        for (size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            // The byte length comes from the lead byte; the inner loop stops at the text's end, so
            // a cut sequence at the end counts once.
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
            // four.
            std::uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (size_t k = 1; k < length && i + k < text.size(); ++k)
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                              (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                              (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                              (c >= 0xFFE0 && c <= 0xFFE6);
            count += wide ? 2 : 1;
            i += length;
        }
        return count;
    };
    size_t width = 0;
    for (const auto& row : rows) width = std::max(width, columns(row.first));
    std::string text;
    for (const auto& [label, value] : rows) {
        if (!text.empty())
            text += '\n';
        // Labels "Model" (5) and "Serial Number" (13) give width 13, so "Model:" is followed by 10
        // spaces and both values start in the same column.
        text += label + ":" + std::string(width - columns(label) + 2, ' ') + value;
    }
    return text;
}

void Output::Step(const std::string& text) {
    EndBar();
    step_ = Plain(text);
    while (!step_.empty() && step_.back() == '\n') step_.pop_back();
    // -1 is below every valid value, so the Progress(0) below is not skipped as a repeat; the
    // cleared transfer size hides the previous step's rate.
    value_ = -1;
    transferBytes_ = 0;
    if (mode_ == Mode::Lines)
        std::fprintf(err_, "%s\n", step_.c_str());
    Progress(0);
}

void Output::Progress(int value) {
    // Values are tenths of a percent, 0 to 1000; out-of-range and repeated values are dropped, so
    // Json emits an event only on a change.
    if (value < 0 || value > 1000 || value == value_)
        return;
    value_ = value;
    switch (mode_) {
        case Mode::Json:
            std::fprintf(
                out_, "%s\n",
                nlohmann::json{{"event", "progress"}, {"step", step_}, {"value", value}}.dump().c_str());
            std::fflush(out_);
            break;
        case Mode::Terminal:
            DrawBar();
            break;
        case Mode::Lines:
            break;
    }
}

void Output::TransferSize(double bytes) {
    transferBytes_ = bytes;
    // Remembers where on the 0..1000 scale the transfer began and when, for the rate in DrawBar.
    transferFrom_ = value_ < 0 ? 0 : value_;
    transferStarted_ = std::chrono::steady_clock::now();
}

void Output::DrawBar() {
    // At 500, 15 of the 30 cells are filled and 50% is shown.
    const int filled = value_ * kBarWidth / 1000;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '-');
    std::string rate;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - transferStarted_).count();
    // Bytes done are estimated as total times (value - from) / (1000 - from), over the elapsed
    // time: 100 MB from 0, at 250 after 5 s, gives 25 MB / 5 s, about 4.8 MB/s. No rate shows
    // before 0.2 s or before the value moves.
    if (transferBytes_ > 0 && transferFrom_ < 1000 && value_ > transferFrom_ && seconds > 0.2)
        rate = "  " + Rate(transferBytes_ * (value_ - transferFrom_) / (1000.0 - transferFrom_) / seconds);
    // "\r\033[K" returns to the line start and clears it, so each draw replaces the last.
    std::fprintf(err_, "\r\033[K[%s] %3d%%  %s%s", bar.c_str(), value_ / 10, step_.c_str(), rate.c_str());
    std::fflush(err_);
    barShown_ = true;
}

void Output::EndBar() {
    if (barShown_)
        std::fputc('\n', err_);
    barShown_ = false;
}

void Output::Text(const std::string& text) {
    const std::string plain = Plain(text);
    if (mode_ == Mode::Json) {
        // In Json mode text is not printed here but sent once, as "text" in the result.
        text_ += plain;
        return;
    }
    EndBar();
    std::fputs(plain.c_str(), out_);
    if (!plain.empty() && plain.back() != '\n')
        std::fputc('\n', out_);
    std::fflush(out_);
}

void Output::Result(int code, const std::string& text, nlohmann::json fields) {
    EndBar();
    const std::string plain = Plain(text);
    if (mode_ == Mode::Json) {
        nlohmann::json result{{"event", "result"}, {"exit", code}, {"status", ExitName(code)}};
        if (!plain.empty())
            result["message"] = plain;
        if (!text_.empty())
            result["text"] = text_;
        // Fields with the same names as event, exit or status replace them.
        result.update(fields);
        // Vault text that is not UTF-8 must not end the program: it is replaced, not thrown.
        std::fprintf(out_, "%s\n",
                     result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        std::fflush(out_);
        return;
    }
    // Outside Json an empty message prints nothing; success goes to out, anything else to err
    // after "nvx: ".
    if (plain.empty())
        return;
    if (code == kDone) {
        std::fprintf(out_, "%s\n", plain.c_str());
        std::fflush(out_);
    } else {
        std::fprintf(err_, "nvx: %s\n", plain.c_str());
    }
}

}  // namespace nvxcli
