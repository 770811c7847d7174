// choose: the text option chooser over the hub's model or a local one: the option chosen for a
// context, each option's probability and which inputs were cut.
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/OptionChooser/DorvexFormsManager.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <algorithm>
#include <iostream>

namespace velomirdev {
namespace {

// The option as given, or in JSON quotes when a control byte in it should not reach the terminal.
std::string printable(const std::string& option) {
    const bool plain = std::none_of(option.begin(), option.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    return plain ? option : quotedPiece(option);
}

void runChoose(commandline::CommandArguments& arguments) {
    const auto model = arguments.value("--model");
    const bool offline = arguments.flag("--offline");
    const auto context = arguments.positional("CONTEXT");
    std::vector<std::string> options;
    while (const auto option = arguments.optionalPositional()) options.push_back(*option);
    arguments.finish();
    if (offline) velomir::ModelHub::setOfflineMode(true);
    const auto manager = model ? velomir::DorvexFormsManager::loadPackage(*model) : velomir::DorvexFormsManager::load();
    const auto result = manager->choose(context, options);
    std::cout << "selected " << result.selectedIndex << ": " << printable(result.selectedOption) << "\n";
    for (std::size_t i = 0; i < result.probabilities.size(); ++i)
        std::cout << i << " " << foundation::fixedDecimal(result.probabilities[i], 6) << "\n";
    if (result.contextWasTruncated) std::cout << "context truncated\n";
    for (const auto index : result.truncatedOptionIndices) std::cout << "option " << index << " truncated\n";
}

}  // namespace

CommandGroup chooseGroup() {
    return {"choose",
            "the text option chooser: the best of 2 to 32 options for a context",
            {{"choose [--model PATH] [--offline] CONTEXT OPTION...",
              "loads the chooser's model from the hub into the models folder (--offline: the cache only) or\n"
              "      from PATH (a .mlpackage or .mlmodelc, or a file: URL), scores CONTEXT against the OPTIONs and\n"
              "      prints \"selected I: OPTION\", \"I PROBABILITY\" per option, then \"context truncated\" and\n"
              "      \"option I truncated\" for inputs longer than the model reads"}},
            runChoose};
}

}  // namespace velomirdev
