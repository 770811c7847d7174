#pragma once
// Carries the Nemotron 3 diarizer's memory from chunk to chunk: after a model call it cuts the
// chunk's core predictions out of the output (rows: valid cache, valid FIFO, then the chunk),
// appends the core embeddings to the FIFO, moves the oldest FIFO frames into the speaker cache
// once the FIFO overflows (at least the update period at once; the whole FIFO for a chunk
// without core frames) and compresses the cache back to its capacity when it would overflow,
// silence slots taking the learned silence embedding. Frame counts are encoder frames.
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3State.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velomir {

class Nemotron3StateUpdater {
public:
    Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding);

    // What an update of `state` reads of a model call's outputs, in values.
    struct InputNeeds {
        std::size_t predictions = 0, highResPredictions = 0, chunkEmbeddings = 0;
    };
    InputNeeds inputNeeds(const Nemotron3StreamingState& state, int chunkLength, int leftContext, int rightContext) const;

    // The chunk's 10 ms probabilities (frame-major, frameCount x numSpeakers). Inputs shorter
    // than inputNeeds leave the state as it is and give no frames.
    Nemotron3ChunkResult streamingUpdate(Nemotron3StreamingState& state, std::span<const float> chunkEmbeddings,
                                         int chunkLength, std::span<const float> predictions,
                                         std::span<const float> highResPredictions, int leftContext,
                                         int rightContext) const;

    const Nemotron3Config& config() const noexcept { return config_; }
    const std::vector<float>& silenceEmbedding() const noexcept { return silenceEmbedding_; }

private:
    int coreFrames(int chunkLength, int leftContext, int rightContext) const;
    void moveIntoSpeakerCache(Nemotron3StreamingState& state, std::span<const float> cachePredictions,
                              std::span<const float> poppedEmbeddings, std::span<const float> poppedPredictions) const;

    Nemotron3Config config_;
    std::vector<float> silenceEmbedding_;
};

}  // namespace velomir
