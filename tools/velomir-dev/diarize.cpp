// diarize: the offline speaker diarizer over a file.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

void runDiarize(commandline::CommandArguments& arguments) {
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    inputFile(file);

    velomir::OfflineDiarizerManager manager(velomir::OfflineDiarizerConfig::defaults());
    manager.prepareModels();
    const auto result = manager.process(file);
    for (const auto& segment : result.segments)
        std::cout << "speaker " << segment.speakerId << " " << fixedDecimal(segment.startTimeSeconds, 2) << " "
                  << fixedDecimal(segment.endTimeSeconds, 2) << " " << fixedDecimal(segment.qualityScore, 3) << "\n";
    if (result.segments.empty()) std::cout << "no speakers\n";
}

}  // namespace

CommandGroup diarizeGroup() {
    return {"diarize",
            "tells the speakers of a file apart with the offline diarizer (OfflineDiarizerManager)",
            {{"diarize FILE", "prints \"speaker ID START END QUALITY\" per segment (seconds)"}},
            runDiarize};
}

}  // namespace velomirdev
