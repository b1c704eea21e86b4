// pcident: identifies the maker's machines from their SMBIOS tables; the result is the exit code.
#include "nvx/smbios/Source.h"
#include "pcident/Pcident.h"
#ifdef NVX_HAVE_REGISTRY
#include "pcident/HiveRegistry.h"
#endif

int main(int argc, char** argv) {
    // The table is found before the command line is read: no option changes how.
    const auto memory = nvx::smbios::OpenConfiguredSource();
    pcident::SmbiosTable table(*memory);
    pcident::RunEnvironment environment;
#ifdef NVX_HAVE_REGISTRY
    pcident::HiveRegistry registry;
    environment.registry = &registry;
#endif
    return pcident::RunPcident(argc, argv, table, environment);
}
