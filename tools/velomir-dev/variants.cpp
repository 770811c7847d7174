// variants: the catalogue of streaming models (StreamingModelVariant), one line a case.
#include "Velomir/ASR/Streaming/SlidingWindow/StreamingModelVariant.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

// Takes no arguments and loads no model. Each row is derived from the enum value alone: the engine
// family is mapped to its own raw value, and the repository to its remote path.
void runVariants(commandline::CommandArguments& arguments) {
    arguments.finish();
    // Tabs separate the fields, so a display name containing spaces still reads as one column.
    for (const auto variant : velomir::allCases<velomir::StreamingModelVariant>())
        std::cout << velomir::rawValue(variant) << "\t" << velomir::displayName(variant) << "\t"
                  << velomir::rawValue(velomir::engineFamily(variant)) << "\t"
                  << velomir::remotePath(velomir::repo(variant)) << "\n";
}

}  // namespace

CommandGroup variantsGroup() {
    return {"variants",
            "the catalogue of streaming models",
            {{"variants", "one line per streaming model, in the catalogue's order: its id, name, engine family and\n"
                          "      model repository, tab-separated (the ids stream --engine takes)"}},
            runVariants};
}

}  // namespace velomirdev
