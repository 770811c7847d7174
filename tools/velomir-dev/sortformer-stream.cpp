// sortformer-stream: an audio file through the streaming Sortformer diarizer, piece by piece or
// as a whole recording, after optional enrollments of known speakers.
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/DiarizerTimelineOutput.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using velomir::SortformerConfig;
using velomir::SortformerDiarizer;
using velomir::SortformerModels;

void runSortformerStream(commandline::CommandArguments& arguments) {
    const bool complete = arguments.flag("--complete");
    const bool overwrite = arguments.flag("--overwrite");
    const bool withoutModels = arguments.flag("--without-models");
    const auto models = arguments.value("--models");
    const auto enrollments = arguments.values("--enroll");
    const auto piece = arguments.value("--piece-samples");
    const auto after = arguments.value("--after-finalize");
    const auto file = inputFile(arguments.positional("FILE"));
    arguments.finish();
    const std::size_t pieceSamples =
        piece ? std::size_t(commandline::numberOption(*piece, "--piece-samples", 1, 1 << 24)) : 160;
    const std::size_t afterSamples = after ? std::size_t(commandline::numberOption(*after, "--after-finalize", 1, 1 << 24)) : 0;
    struct Enrollment {
        std::string name;
        std::filesystem::path clip;
    };
    std::vector<Enrollment> clips;
    for (const auto& enrollment : enrollments) {
        const auto colon = enrollment.find(':');
        if (colon == std::string::npos || colon == 0) throw commandline::UsageError("--enroll takes NAME:FILE, not '" + enrollment + "'");
        clips.push_back({enrollment.substr(0, colon), inputFile(enrollment.substr(colon + 1))});
    }

    const auto config = SortformerConfig::defaultPreset();
    // The hub's models through the factory's engine over the config; a folder given, or none, on
    // the diarizer itself.
    velomir::SpeakerDiarizerConfig engines;
    engines.sortformer = config;
    const auto engine =
        models || withoutModels ? std::make_unique<SortformerDiarizer>(config) : velomir::makeSortformerEngine(engines);
    auto& diarizer = *engine;
    if (models) diarizer.initialize(*models);
    const velomir::AudioConverter converter(double(config.sampleRate));
    for (const auto& clip : clips) {
        const auto speaker = diarizer.enrollSpeaker(converter.resampleAudioFile(clip.clip), std::nullopt, clip.name, overwrite);
        if (speaker) std::cout << "enrolled " << clip.name << " slot " << speaker->index() << "\n";
        else std::cout << "not enrolled " << clip.name << "\n";
    }
    const auto samples = converter.resampleAudioFile(file);
    if (complete) {
        const auto timeline = diarizer.processComplete(samples, std::nullopt, std::nullopt, true, {});
        std::cout << "frames " << diarizer.numFramesProcessed() << "\n";
        printFinalizedSegments(*timeline);
        return;
    }
    for (std::size_t at = 0; at < samples.size(); at += pieceSamples) {
        const std::size_t count = std::min(pieceSamples, samples.size() - at);
        const auto update = diarizer.process(std::span<const float>(samples).subspan(at, count), std::nullopt);
        if (!update) continue;
        // Where the update's last window was cut in the samples received, not where the piece
        // that completed it ended.
        const auto& chunk = update->chunkResult;
        const auto cutAt = config.samplesThroughModelFrames(chunk.startFrame + chunk.finalizedFrameCount +
                                                            chunk.tentativeFrameCount);
        std::cout << "window at " << cutAt << " samples: " << chunk.finalizedFrameCount << " confirmed from frame "
                  << chunk.startFrame << ", " << chunk.tentativeFrameCount << " tentative\n";
    }
    const auto last = diarizer.finalizeSession();
    std::cout << "finalized " << (last ? last->chunkResult.finalizedFrameCount : 0) << " more frames; frames "
              << diarizer.numFramesProcessed() << "\n";
    if (afterSamples > 0) {
        const std::vector<float> extra(afterSamples, 0.0f);
        diarizer.addAudio(extra);
        diarizer.process(extra, std::nullopt);
    }
    printFinalizedSegments(*diarizer.timeline());
}

}  // namespace

CommandGroup sortformerStreamGroup() {
    return {"sortformer-stream",
            "diarizes an audio file with the streaming Sortformer diarizer (SortformerDiarizer)",
            {{"sortformer-stream FILE [--models PATH | --without-models] [--enroll NAME:CLIP]... [--overwrite]\n"
              "      [--complete | --piece-samples N] [--after-finalize N]",
              "streams FILE in pieces of N samples (160), printing \"window at S samples: C confirmed from\n"
              "      frame F, T tentative\" per update (S: the samples received when its last window was cut,\n"
              "      whatever N), then finalizes and prints \"segment SLOT [NAME] [START,\n"
              "      END) S-E s\" per finalized segment (\"no segments\" for none); --complete diarizes the\n"
              "      whole recording in one call. Each --enroll names the slot a clip's voice lands in first\n"
              "      (--overwrite renames a named slot). The model is the hub's default variant, or PATH;\n"
              "      --after-finalize adds N samples after the end"}},
            runSortformerStream};
}

}  // namespace velomirdev
