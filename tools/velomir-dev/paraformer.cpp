// paraformer: the Paraformer offline recognizer over a file, as text or timed segments, its models
// from the hub or a folder.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerManager.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

// Transcribes one audio file and prints either the plain text or one tab-separated line per timed
// segment. Both roads share a single configuration holding the precision and the optional model
// folder, and part only at the end. Plain text goes through the general recognizer factory with
// samples converted here, while timed output goes to the Paraformer engine, which is given the
// file path itself.
void runParaformer(commandline::CommandArguments& arguments) {
    const auto precisionName = arguments.value("--precision").value_or("fp16");
    const auto folder = arguments.value("--models");
    const bool timestamps = arguments.flag("--timestamps");
    const std::filesystem::path file = arguments.positional("AUDIO");
    arguments.finish();
    // The name is checked before the file and the models are touched, so a misspelt precision
    // fails early.
    const auto precision = velomir::fromRawValue<velomir::ParaformerPrecision>(precisionName);
    if (!precision) throw commandline::UsageError("unknown precision '" + precisionName + "' (fp16 or int8)");
    inputFile(file);

    velomir::OfflineRecognizerConfig config;
    // Left unset without --models, in which case the models come from the hub's cache.
    if (folder) config.modelsDirectory = *folder;
    config.paraformer.precision = *precision;
    // The common recognizer is used for plain text only; returning here keeps the second engine
    // from being made as well.
    if (!timestamps) {
        const auto recognizer = velomir::makeOfflineRecognizer("paraformer", config);
        std::cout << recognizer->transcribe(velomir::AudioConverter().resampleAudioFile(file)) << "\n";
        return;
    }
    // The segments' times are the engine's own call.
    for (const auto& segment : velomir::makeParaformerEngine(config)->transcribeWithTimestamps(file))
        std::cout << foundation::fixedDecimal(segment.startTime, 2) << "\t" << foundation::fixedDecimal(segment.endTime, 2)
                  << "\t" << segment.text << "\n";
}

}  // namespace

// The help repeats the default precision and the accepted names from runParaformer, so they have
// to be kept in step.
CommandGroup paraformerGroup() {
    return {"paraformer",
            "transcribes a Mandarin file with the Paraformer offline recognizer (ParaformerManager)",
            {{"paraformer AUDIO [--precision fp16|int8] [--timestamps] [--models DIR]",
              "prints the text, or with --timestamps one line per segment (start and end in seconds, text);\n"
              "      the models come from the hub into the models cache (fp16 unless given), or with --models\n"
              "      from the folder DIR as it stands"}},
            runParaformer};
}

}  // namespace velomirdev
