#include "pcident/Identify.h"

#include "pcident/ModelQueries.h"
#include "pcident/Output.h"

namespace pcident {
namespace {

constexpr std::uint8_t kBios = 0, kBiosVersion = 5;
constexpr std::uint8_t kSystem = 1, kManufacturer = 4, kProductName = 5;

}  // namespace

Identity IdentifyMachine(SmbiosTable& table) {
    Identity machine;
    if (!table.Present())
        return machine;
    // The queries report through an output; silent, it writes nothing, and standard error keeps
    // even a stray line off the caller's standard output (an engine's protocol pipe).
    RunSettings settings;
    settings.silent = true;
    Output output(settings, stderr, stderr);
    ModelQueries queries(table, settings, output);
    if (const auto version = queries.StructureString(kBios, kBiosVersion))
        machine.biosVersion = version->c_str();
    if (const auto maker = queries.StructureString(kSystem, kManufacturer))
        machine.manufacturer = maker->c_str();
    if (const auto product = queries.StructureString(kSystem, kProductName))
        machine.productName = product->c_str();
    if (queries.IsMakersSystem())
        machine.pcId = queries.ComputePcId(FixedString()).pcId;
    return machine;
}

}  // namespace pcident
