// nvxsock-host: tries the socket control from the command line.
//
//   nvxsock-host --register [MODULE]      register NvxWinSock.so (default: ../lib beside the program)
//   nvxsock-host --unregister [MODULE]
//   nvxsock-host [--bind IP] [--timeout MS] HOST SERVICE
//   nvxsock-host --about
#include <cstring>
#include <iostream>
#include <string>

#include "HostSession.h"
#include "nvx/system/Paths.h"

namespace {

int Usage() {
    std::cerr << "usage: nvxsock-host --register|--unregister [MODULE]\n"
                 "       nvxsock-host [--bind IP] [--timeout MS] HOST SERVICE\n"
                 "       nvxsock-host --about\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nvxsock::host;
    if (argc >= 2 && (!std::strcmp(argv[1], "--register") || !std::strcmp(argv[1], "--unregister"))) {
        if (argc > 3)
            return Usage();
        const std::string module = argc == 3 ? argv[2] : nvx::sys::ProgramFolder() + "/../lib/NvxWinSock.so";
        return RegisterModule(module, !std::strcmp(argv[1], "--unregister"), std::cout);
    }
    if (argc == 2 && !std::strcmp(argv[1], "--about"))
        return ShowAbout(std::cout);

    Options options;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (!std::strcmp(argv[i], "--bind")) {
            options.bindIp = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--timeout")) {
            try {
                options.timeoutMs = std::stoi(argv[i + 1]);
            } catch (...) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (argc - i != 2)
        return Usage();
    options.host = argv[i];
    options.service = argv[i + 1];
    return RunSession(options, std::cout);
}
