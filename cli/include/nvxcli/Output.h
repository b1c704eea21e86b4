#pragma once
// Everything `nvx` prints. Three forms: on a terminal a progress bar (percentage, the step's
// text and the transfer rate) on standard error; without a terminal one line per step; with
// --json one JSON object per line on standard output, progress events and then one result.
// Texts of the program's table come with CR LF line ends; they are printed with LF.
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace nvxcli {

class Output {
public:
    enum class Mode { Terminal, Lines, Json };
    // Json when asked for; else Terminal when standard error is a terminal; else Lines.
    static Mode Choose(bool json);

    explicit Output(Mode mode, std::FILE* out = stdout, std::FILE* err = stderr);
    Mode GetMode() const { return mode_; }

    // A new step with its text; its progress starts at 0.
    void Step(const std::string& text);
    // Progress of the current step, 0 to 1000 (a value outside is ignored).
    void Progress(int value);
    // The size of what the rest of the step transfers, for the rate: the progress from here to
    // 1000 is taken to be that transfer.
    void TransferSize(double bytes);
    bool HasTransferSize() const { return transferBytes_ > 0; }
    // A text for the user (the ticket, the status, ...): standard output; with --json it becomes
    // the result's "text".
    void Text(const std::string& text);
    // The end: with --json the result object with `fields` added; otherwise a failure's text on
    // standard error ("nvx: ...") and a success's on standard output.
    void Result(int code, const std::string& text, nlohmann::json fields = nlohmann::json::object());

    // Text of the program's table made fit for a terminal: LF line ends.
    static std::string Plain(std::string text);
    // "label: value" lines, the values lined up on a terminal (the labels come from the
    // nine-language table: counted in columns, not bytes).
    static std::string Lines(const std::vector<std::pair<std::string, std::string>>& rows);

private:
    void EndBar();
    void DrawBar();

    Mode mode_;
    std::FILE* out_;
    std::FILE* err_;
    std::string step_;
    int value_ = -1;
    bool barShown_ = false;
    double transferBytes_ = 0;
    int transferFrom_ = 0;  // the progress when the transfer's size became known
    std::chrono::steady_clock::time_point transferStarted_;
    std::string text_;
};

}  // namespace nvxcli
