// diarize: the offline speaker diarizer over a file, through the diarizers' one face.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "Velomir/Diarization/Streaming/SpeakerTurnsJSON.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

// Diarizes one file with the offline engine, prints a line per segment and can also save the
// segments as speaker turns for the der commands to read. The samples pass through the common
// diarizer interface, so nothing here depends on the engine's own type.
void runDiarize(commandline::CommandArguments& arguments) {
    const auto json = arguments.value("--json");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    inputFile(file);

    // The engine is picked by name and gets a default configuration.
    const auto diarizer = velomir::makeSpeakerDiarizer("offline", {});
    const auto result = diarizer->diarize(velomir::AudioConverter().resampleAudioFile(file));
    for (const auto& segment : result.segments)
        std::cout << "speaker " << segment.speakerId << " " << fixedDecimal(segment.startTimeSeconds, 2) << " "
                  << fixedDecimal(segment.endTimeSeconds, 2) << " " << fixedDecimal(segment.qualityScore, 3) << "\n";
    if (result.segments.empty()) std::cout << "no speakers\n";
    if (json) {
        // A turn carries speaker, start and end; the quality score is left out. Its times come
        // straight from the segment, not from the two-decimal values printed above.
        std::vector<velomir::DERSpeakerSegment> turns;
        for (const auto& segment : result.segments)
            turns.push_back({segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds});
        // Also runs when there are no segments, so the output then holds an empty list of turns.
        foundation::writeFileInPlace(*json, velomir::speakerTurnsJSON(turns) + "\n");
    }
}

}  // namespace

CommandGroup diarizeGroup() {
    return {"diarize",
            "tells the speakers of a file apart with the offline diarizer (OfflineDiarizerManager)",
            {{"diarize FILE [--json OUT]",
              "prints \"speaker ID START END QUALITY\" per segment (seconds); --json writes the segments to OUT\n"
              "      as speaker turns, the form der reads"}},
            runDiarize};
}

}  // namespace velomirdev
