#pragma once
// Where the tool writes: progress messages and results to the output stream (standard output until
// an output file is opened), the usage text always to standard output, scanner errors to standard
// error.
#include <cstdint>
#include <cstdio>

#include "pcident/RunSettings.h"

namespace pcident {

class Output {
public:
    Output(const RunSettings& settings, std::FILE* standardOutput, std::FILE* standardError);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Progress messages, when verbose.
    [[gnu::format(printf, 2, 3)]] void Verbose(const char* format, ...);
    // Results, unless silent.
    [[gnu::format(printf, 2, 3)]] void Report(const char* format, ...);
    // The exit-code line of -d, even when silent.
    void ExitCodeLine(std::uint8_t code);
    void Usage(const char* version);
    void ScannerError(const char* program, const char* message, char option);

    // Makes `name` (created or truncated) the output stream; false when it cannot be created.
    bool OpenFile(const char* name);
    // Back to standard output; an opened file stays open until CloseFile.
    void UseStandardOutput() { stream_ = standardOutput_; }
    bool WritingToFile() const { return stream_ != standardOutput_; }
    void CloseFile();

private:
    const RunSettings& settings_;
    std::FILE* standardOutput_;
    std::FILE* standardError_;
    std::FILE* stream_;
    std::FILE* file_ = nullptr;
};

}  // namespace pcident
