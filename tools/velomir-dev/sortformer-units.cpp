// sortformer-units: the compute units the Sortformer loader picks for a variant, precision and
// memory size; --load loads the model from the hub with them.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerModels.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using velomir::SortformerConfig;
using velomir::SortformerModels;
namespace names = velomir::ModelNames::Sortformer;

void runSortformerUnits(commandline::CommandArguments& arguments) {
    const auto memory = arguments.value("--mem-gib");
    const bool load = arguments.flag("--load");
    const auto variantName = arguments.optionalPositional();
    const auto precisionName = variantName ? arguments.optionalPositional() : std::nullopt;
    arguments.finish();
    SortformerConfig config;  // hand-made: no variant
    if (variantName) {
        const auto variant = names::variantNamed(*variantName);
        if (!variant) throw commandline::UsageError("no Sortformer variant '" + *variantName + "'");
        config = SortformerConfig::preset(*variant);
    }
    if (precisionName) {
        const auto precision = velomir::fromRawValue<names::ModelPrecision>(*precisionName);
        if (!precision) throw commandline::UsageError("a precision is fp16 or palettized, not '" + *precisionName + "'");
        config.precision = *precision;
    }
    const auto units =
        memory ? SortformerModels::defaultComputeUnits(
                     config, std::uint64_t(commandline::numberOption(*memory, "--mem-gib", 0, 1 << 20) * double(1ull << 30)))
               : SortformerModels::defaultComputeUnits(config);
    std::cout << coreml::computeUnitsName(units) << "\n";
    if (load) {
        const auto models = SortformerModels::downloadAndLoad(config, std::nullopt, units);
        std::cout << "loaded " << models.mainModel().name() << "\n";
    }
}

}  // namespace

CommandGroup sortformerUnitsGroup() {
    return {"sortformer-units",
            "the compute units the Sortformer loader chooses (SortformerModels)",
            {{"sortformer-units [VARIANT [fp16 | palettized]] [--mem-gib GIB] [--load]",
              "prints the compute units for the variant's preset (none: a hand-made configuration) on a\n"
              "      machine of GIB GiB (default: this one); --load then loads the model from the hub"}},
            runSortformerUnits};
}

}  // namespace velomirdev
