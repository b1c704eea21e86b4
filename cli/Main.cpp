/*
 * Passes the arguments after the program name to RunNvx and returns its exit code.
 */
#include "nvxcli/Commands.h"

int main(int argc, char** argv) {
    return nvxcli::RunNvx(std::vector<std::string>(argv + 1, argv + argc));
}
