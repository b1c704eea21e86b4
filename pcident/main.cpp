// pcident: identifies the maker's machines from their SMBIOS tables; the result is the exit code.
#include "nvx/smbios/Source.h"
#include "pcident/HiveRegistry.h"
#include "pcident/Pcident.h"

int main(int argc, char** argv) {
    // The table is found before the command line is read: no option changes how.
    const auto memory = nvx::smbios::OpenConfiguredSource();
    nvx::smbios::SmbiosTable table(*memory);
    pcident::RunEnvironment environment;
    pcident::HiveRegistry registry;
    environment.registry = &registry;
    return pcident::RunPcident(argc, argv, table, environment);
}
