// Catalogs come from the network (signed, but parsed with no trust): any bytes must parse or be
// refused with a CatalogError, never crash; a parsed catalog must answer the package choice.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nvx/synapse/Catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nvx::synapse;
    try {
        const Catalog catalog = ParseCatalog(std::string_view(reinterpret_cast<const char*>(data), size));
        const MachineIdentity machine{"Quorvan-Miradex", "QM Meridian Notebook", "2A", "QX.M1.12"};
        NewestPackageFor(catalog, kBiosPackage, machine);
        NewestPackageFor(catalog, kDiagnosticsPackage, MachineIdentity{});
    } catch (const CatalogError&) {
    }
    return 0;
}
