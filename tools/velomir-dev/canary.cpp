// canary: the Canary offline recognizer over a file, its models from the hub or a folder.
#include "Velomir/ASR/Offline/Canary/CanaryConfig.hpp"
#include "Velomir/ASR/Offline/Canary/CanaryManager.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

void runCanary(commandline::CommandArguments& arguments) {
    const auto precisionName = arguments.value("--precision").value_or("int4");
    const auto folder = arguments.value("--models");
    const std::filesystem::path file = arguments.positional("AUDIO");
    arguments.finish();
    const auto precision = velomir::fromRawValue<velomir::CanaryPrecision>(precisionName);
    if (!precision) throw commandline::UsageError("unknown precision '" + precisionName + "' (int4, fp16 or int8)");
    inputFile(file);

    auto manager = folder ? velomir::CanaryManager(velomir::CanaryModels::load(*folder, *precision),
                                                   {velomir::CanaryConfig::defaultPrompt.begin(),
                                                    velomir::CanaryConfig::defaultPrompt.end()})
                          : velomir::CanaryManager::load(*precision);
    std::cout << manager.transcribe(file) << "\n";
}

}  // namespace

CommandGroup canaryGroup() {
    return {"canary",
            "transcribes a file with the Canary offline recognizer (CanaryManager)",
            {{"canary AUDIO [--precision int4|fp16|int8] [--models DIR]",
              "prints the text; the models come from the hub into the models cache (int4 unless given), or with\n"
              "      --models from the folder DIR as it stands"}},
            runCanary};
}

}  // namespace velomirdev
