// vidavari: prints the serial number and BIOS version of the machine from its SMBIOS tables.
#include "nvx/smbios/Source.h"
#include "nvx/vidavari/Vidavari.h"

int main(int argc, char** argv) {
    const auto memory = nvx::smbios::OpenConfiguredSource();
    nvx::smbios::SmbiosTable table(*memory);
    return nvx::vidavari::RunVidavari(argc, argv, table, stdout, stderr);
}
