// sortformer-offline: an audio file through the offline Sortformer diarizer as one whole
// recording.
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/EndToEnd/OfflineSortformerDiarizer.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/DiarizerTimelineOutput.hpp"

#include <iostream>

namespace velomirdev {
namespace {

namespace names = velomir::ModelNames::Sortformer;

// Diarizes one file in a single process() call and prints frame and segment counts, then the
// finalized segments. The options first shape an OfflineSortformerConfig; the engine then comes
// from the factory, or is a bare diarizer when --model or --without-model is given. The audio goes
// in either as a path or as samples with their rate, and both ways yield the timeline that the
// output is read from.
void runSortformerOffline(commandline::CommandArguments& arguments) {
    const auto model = arguments.value("--model");
    const bool withoutModel = arguments.flag("--without-model");
    const auto precisionName = arguments.value("--precision");
    const auto overlap = arguments.value("--overlap");
    const auto rate = arguments.value("--source-rate");
    const auto file = inputFile(arguments.positional("FILE"));
    arguments.finish();
    // The two flags ask for opposite things, so the pair is refused before any engine is made.
    if (model && withoutModel) throw commandline::UsageError("--model and --without-model exclude each other");

    velomir::OfflineSortformerConfig config;
    if (precisionName) {
        const auto precision = velomir::fromRawValue<names::ModelPrecision>(*precisionName);
        if (!precision) throw commandline::UsageError("a precision is fp16 or palettized, not '" + *precisionName + "'");
        config.precision = *precision;
    }
    // Without the option the config keeps its own overlap.
    if (overlap) config.overlapOutputFrames = int(commandline::numberOption(*overlap, "--overlap", 0, 1 << 20));
    // The hub's model through the factory's engine over the config; a model file given, or none,
    // on the diarizer itself.
    velomir::SpeakerDiarizerConfig engines;
    engines.sortformerOffline = config;
    // The condition groups as (model || withoutModel), so either flag bypasses the factory; both
    // ways use the same config.
    const auto engine = model || withoutModel ? std::make_unique<velomir::OfflineSortformerDiarizer>(config)
                                              : velomir::makeOfflineSortformerEngine(engines);
    auto& diarizer = *engine;
    // Loads the given model file into the bare diarizer, with all compute units allowed. Under
    // --without-model no model is loaded here, and process() is still called.
    if (model) diarizer.initialize(*model, coreml::MLComputeUnits::all);

    std::shared_ptr<velomir::DiarizerTimeline> timeline;
    if (rate) {
        // The file at that rate, for the diarizer to bring back to its own.
        const double sourceRate = commandline::numberOption(*rate, "--source-rate", 1000, 768000);
        // The rate is used twice and must match: the converter produces samples at it, and
        // process() is told it to interpret them. With 44100, the file is first brought to 44100
        // Hz and then passed on as 44100 Hz audio.
        timeline = diarizer.process(velomir::AudioConverter(sourceRate).resampleAudioFile(file), sourceRate);
    } else {
        timeline = diarizer.process(file);
    }
    // Summed over every speaker in the timeline, so the printed count covers the recording as a
    // whole; it stays 0 when there are no speakers.
    std::size_t tentative = 0;
    for (const auto& [index, speaker] : timeline->speakers()) tentative += speaker->tentativeSegments().size();
    std::cout << "frames " << timeline->numFrames() << ", tentative segments " << tentative << "\n";
    // Tentative segments appear only in the count above; this prints the finalized ones.
    printFinalizedSegments(*timeline);
}

}  // namespace

CommandGroup sortformerOfflineGroup() {
    return {"sortformer-offline",
            "diarizes a whole recording with the offline Sortformer diarizer (OfflineSortformerDiarizer)",
            {{"sortformer-offline FILE [--model PATH | --without-model] [--precision fp16 | palettized]\n"
              "      [--overlap FRAMES] [--source-rate HZ]",
              "diarizes FILE in overlapping windows (FRAMES model frames shared, 100 by default) and\n"
              "      prints \"frames N, tentative segments T\", then \"segment SLOT [START, END) S-E s\" per\n"
              "      segment (\"no segments\" for none). The model is the hub's build of that precision (fp16\n"
              "      by default), or PATH (a .mlmodelc is loaded as it is, a .mlpackage compiled);\n"
              "      --source-rate hands the file over at HZ for the diarizer to convert"}},
            runSortformerOffline};
}

}  // namespace velomirdev
