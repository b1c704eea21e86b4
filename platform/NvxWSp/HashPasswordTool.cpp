// nvx-bios-password: reads a password from standard input (one line) and prints the value for
// the bios_password_hash setting. The password never appears on a command line.
#include <iostream>
#include <string>

#include "nvx/wsp/NvxWSp.h"

int main() {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    const auto hash = nvx::wsp::HashBiosPassword(password);
    if (hash.empty()) {
        std::cerr << "nvx-bios-password: cannot hash the password\n";
        return 1;
    }
    std::cout << hash << "\n";
    return 0;
}
