// The three forms of nvx's output, as a terminal, a log file and a script see them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "nvxcli/Output.h"

namespace nvxcli {
namespace {

std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

struct Streams {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
};

// The same action in each form: two steps, the second with progress, then a failure.
void Act(Output& output) {
    output.Step("Connecting\r\n");
    output.Step("Please wait...");
    output.Progress(250);
    output.Progress(250);   // unchanged: nothing new to say
    output.Progress(1001);  // out of range: ignored
    output.Progress(1000);
    output.Result(1, "BIOS download failed.\r\ndisk full");
}

TEST(OutputTest, TerminalShowsABarLinesOneLinePerStepJsonOneObjectPerLine) {
    {
        Streams s;
        Output output(Output::Mode::Terminal, s.out, s.err);
        Act(output);
        const std::string err = Contents(s.err);
        EXPECT_NE(err.find("\r\033[K[#######-----------------------]  25%  Please wait..."),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("100%  Please wait...\nnvx: BIOS download failed.\ndisk full\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(Contents(s.out), "");
    }
    {
        Streams s;
        Output output(Output::Mode::Lines, s.out, s.err);
        Act(output);
        EXPECT_EQ(Contents(s.err), "Connecting\nPlease wait...\nnvx: BIOS download failed.\ndisk full\n");
    }
    {
        Streams s;
        Output output(Output::Mode::Json, s.out, s.err);
        output.Text("line one\r\n");
        Act(output);
        EXPECT_EQ(Contents(s.out),
                  "{\"event\":\"progress\",\"step\":\"Connecting\",\"value\":0}\n"
                  "{\"event\":\"progress\",\"step\":\"Please wait...\",\"value\":0}\n"
                  "{\"event\":\"progress\",\"step\":\"Please wait...\",\"value\":250}\n"
                  "{\"event\":\"progress\",\"step\":\"Please wait...\",\"value\":1000}\n"
                  "{\"event\":\"result\",\"exit\":1,\"message\":\"BIOS download failed.\\ndisk full\","
                  "\"status\":\"failed\",\"text\":\"line one\\n\"}\n");
        EXPECT_EQ(Contents(s.err), "");
    }
}

TEST(OutputTest, VaultBytesThatAreNotUtf8DoNotEndTheJsonResult) {
    Streams s;
    Output output(Output::Mode::Json, s.out, s.err);
    output.Result(0, "", {{"sender", "Jos\xe9"}});
    EXPECT_NE(Contents(s.out).find("\"sender\":\"Jos\xef\xbf\xbd\""), std::string::npos);
}

TEST(OutputTest, LinesLineUpTheValuesInTerminalColumns) {
    // An umlaut is one column, a Japanese character two: the values start in the same column.
    EXPECT_EQ(Output::Lines({{"Grüße", "1"}, {"BIOSの", "2"}, {"Model", "3"}}),
              "Grüße:   1\nBIOSの:  2\nModel:   3");
}

}  // namespace
}  // namespace nvxcli
