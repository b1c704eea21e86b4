#pragma once
// The command-line scanner: one option letter per call, arguments taken from the rest of the word
// or from the next word, grouped options, scanning ends at the first word that is not an option.
namespace pcident {

class Output;

class OptionParser {
public:
    static constexpr int kEnd = -1;

    OptionParser(int argc, char** argv, const char* optionString, Output& output);

    // The next option letter; '?' after an error (reported on standard error); kEnd when done.
    int Next();

    const char* Argument() const { return argument_; }
    int Index() const { return index_; }

private:
    int argc_;
    char** argv_;
    const char* optionString_;
    Output& output_;
    const char* argument_ = nullptr;
    int index_ = 1;
    int position_ = 1;  // position inside the word being scanned
};

}  // namespace pcident
