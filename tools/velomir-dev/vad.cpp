// vad: the voice-activity detector over a file, chunk by chunk, then its speech segments.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/VAD/VadConstants.hpp"
#include "Velomir/VAD/VadManager.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <algorithm>
#include <iostream>
#include <memory>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

// The whole file is resampled into memory and scored chunk by chunk, and the same results then
// feed the segmentation. The chunk lines therefore show the very probabilities from which the
// segments were derived.
void runVad(commandline::CommandArguments& arguments) {
    const auto bundle = arguments.value("--bundle");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    inputFile(file);

    const auto config = velomir::VadConfig::defaults();
    // Both branches build the same unique_ptr type, as the conditional operator needs. With
    // --bundle the manager is handed a model loaded from that folder; otherwise it gets the
    // configuration alone.
    const auto manager = bundle ? std::make_unique<velomir::VadManager>(config, coreml::MLModel::load(*bundle))
                                : std::make_unique<velomir::VadManager>(config);
    const auto samples = manager->audioConverter().resampleAudioFile(file);
    const auto results = manager->processChunks(samples);
    // The cast to size_t keeps the index arithmetic unsigned and gives std::min two arguments of
    // one type when a chunk's end is compared with samples.size().
    const auto chunk = static_cast<std::size_t>(velomir::VadConstants::chunkSize);
    // Held as a double so that the divisions below keep their fractions. Dividing a sample index
    // by it gives seconds only while the samples are at this rate.
    const double rate = velomir::VadConstants::sampleRate;
    for (std::size_t index = 0; index < results.size(); ++index) {
        const double start = double(index * chunk) / rate;
        // The end is clamped to the sample count, so a partly filled last chunk does not run past
        // the audio. With 256 ms chunks and 1.000 s of sound, chunk 3 is printed as 0.768 to
        // 1.000, not 1.024.
        const double end = double(std::min((index + 1) * chunk, samples.size())) / rate;
        std::cout << "chunk " << index << " " << fixedDecimal(start, 3) << " " << fixedDecimal(end, 3) << " "
                  << fixedDecimal(results[index].probability, 3) << "\n";
    }
    // The true sample count goes along with the results, because the number of chunks alone does
    // not tell where a partly filled last one ends.
    const auto segments = manager->segments(results, static_cast<std::int64_t>(samples.size()),
                                            velomir::VadSegmentationConfig::defaults());
    for (const auto& segment : segments)
        std::cout << "segment " << fixedDecimal(segment.startTime, 3) << " " << fixedDecimal(segment.endTime, 3) << "\n";
    // Says outright that nothing was found, so that output ending in chunk lines is not mistaken
    // for a run that broke off.
    if (segments.empty()) std::cout << "no speech\n";
}

}  // namespace

CommandGroup vadGroup() {
    return {"vad",
            "runs the voice-activity detector (VadManager) over a file",
            {{"vad FILE [--bundle DIR]",
              "prints \"chunk INDEX START END PROBABILITY\" per 256 ms chunk, then \"segment START END\" per\n"
              "      speech segment (seconds; \"no speech\" when there is none); --bundle runs the bundle folder\n"
              "      DIR (a .mlmodelc) instead of the hub's model"}},
            runVad};
}

}  // namespace velomirdev
