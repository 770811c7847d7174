#pragma once
// Recognition of audio longer than one model window: overlapping chunks decoded on a pool of
// recognizers that share one model set, merged across their seams into one result. Built per
// recognition call; holds no state between calls.
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Parakeet/Language.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velomir {

class AudioSampleSource;
class ChunkRecognizer;

struct ChunkProcessor {
    using ProgressHandler = std::function<void(double fraction)>;

    std::shared_ptr<const AudioSampleSource> sampleSource;
    int64_t totalSamples = 0;
    AppLogger logger{"ChunkProcessor"};
    double overlapSeconds = 2.0;
    int melContextSamples = 1280;
    int noMelWarmupPrefixFrames = 0;

    // Recognizes all `totalSamples` samples of the source with `recognizer` as worker 0 and the
    // source of configuration, models and text building. The processing time of the result is
    // measured from `startTime`. A chunk's failure cancels the others and is thrown.
    ASRResult process(ChunkRecognizer& recognizer, std::chrono::system_clock::time_point startTime,
                      const ProgressHandler& progressHandler,
                      std::optional<Language> language) const;
};

}  // namespace velomir
