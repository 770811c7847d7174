#pragma once
// Runs the speaker embedding model ("wespeaker_v2.mlmodelc") to turn a window of audio and one
// per-frame weight mask per speaker into one 256-value embedding per mask. The model reads
// "waveform" [3, 160000] (row 0 the audio, repeated to fill a shorter window; rows 1 and 2 the
// continuation of longer audio, else zeros) and "mask" [3, frames] (row 0 the speaker's weights,
// cut to the frames the audio covers and repeated like it); its "embedding" holds row 0's 256
// values first. A mask whose weights sum below the threshold is not run: its embedding is zeros.
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

class ANEMemoryOptimizer;

class EmbeddingExtractor {
public:
    static constexpr std::int64_t windowSamples = 160000;
    static constexpr std::int64_t embeddingSize = 256;

    explicit EmbeddingExtractor(std::shared_ptr<const coreml::MLModel> embeddingModel);

    const coreml::MLModel& wespeakerModel() const noexcept { return *wespeakerModel_; }
    const AppLogger& logger() const noexcept { return logger_; }

    // One embedding per mask, in order; none for no masks. Throws DiarizerError::processingFailed
    // for masks of unequal lengths or an "embedding" output of fewer than 256 values,
    // memoryAllocationFailed, and the model's error (dropping the embeddings made so far). A
    // missing "embedding" output gives that mask 256 zeros.
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
                                                  const std::vector<std::vector<float>>& masks,
                                                  float minActivityThreshold) const;

private:
    std::shared_ptr<const coreml::MLModel> wespeakerModel_;
    AppLogger logger_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

}  // namespace velomir
