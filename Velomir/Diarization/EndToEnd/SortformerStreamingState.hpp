#pragma once
// What the streaming Sortformer diarizer carries from chunk to chunk: the speaker cache (frames
// chosen to stand for each speaker) and the FIFO of the most recent frames, both as pre-encoder
// embeddings handed back to the model, with their speaker probabilities and the running mean of
// the frames judged silent. Arrays are frame-major; the updater keeps
// spkcache.size() == spkcacheLength * preEncoderDims and fifo.size() == fifoLength * preEncoderDims.
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace velomir {

struct SortformerStreamingState {
    std::vector<float> spkcache;
    int spkcacheLength = 0;
    std::optional<std::vector<float>> spkcachePreds;  // absent until the cache first overflows
    std::vector<float> fifo;                          // oldest frame first
    int fifoLength = 0;
    std::optional<std::vector<float>> fifoPreds;      // absent before the first update
    std::vector<float> meanSilenceEmbedding;
    std::int64_t silenceFrameCount = 0;

    // Empty cache and FIFO with their room reserved, a silence mean of preEncoderDims zeros.
    explicit SortformerStreamingState(const SortformerConfig& config);
    // Everything emptied, the silence mean too: such a state is rebuilt before it is used again.
    void clear();
};

// One update's speaker probabilities, numSpeakers per frame: the chunk's own frames (final) and
// its right-context frames (the next chunk revises them).
struct StreamingUpdateResult {
    std::vector<float> confirmed;
    std::vector<float> tentative;
    int numSpeakers = 0;

    std::int64_t confirmedFrameCount() const { return numSpeakers > 0 ? std::int64_t(confirmed.size()) / numSpeakers : 0; }
    std::int64_t tentativeFrameCount() const { return numSpeakers > 0 ? std::int64_t(tentative.size()) / numSpeakers : 0; }
};

}  // namespace velomir
