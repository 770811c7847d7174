#pragma once
// The memory manager of the streaming Sortformer diarizer. After every model run it cuts the
// model's speaker probabilities into the chunk's confirmed frames and its tentative
// right-context frames, appends the chunk's embeddings to the FIFO, moves the oldest FIFO frames
// into the speaker cache when the FIFO overflows (averaging the silent ones into the silence
// embedding) and compresses the cache back to capacity when it overflows. All memory is in the
// state handed in; the caller serializes updates of one state.
#include "Velomir/Diarization/EndToEnd/SortformerStreamingState.hpp"
#include "Velomir/Diarization/EndToEnd/SpeakerCacheCompression.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <span>

namespace velomir {

class SortformerStateUpdater {
public:
    explicit SortformerStateUpdater(const SortformerConfig& config);

    // `chunkEmbeddings`: leftContext + chunk + rightContext frames of preEncoderDims values,
    // cut to the model's valid length; `predictions`: numSpeakers values per frame for the
    // cached frames, the FIFO frames, then the window's frames (later rows are ignored).
    // SortformerError::insufficientPredsLength / insufficientChunkLength for arrays too short.
    StreamingUpdateResult streamingUpdate(SortformerStreamingState& state, std::span<const float> chunkEmbeddings,
                                          std::span<const float> predictions, int leftContext, int rightContext) const;

    // The silent ones of `frameCount` frames (probability sum below the threshold) averaged into
    // the state's silence embedding.
    void updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
                              std::span<const float> predictions, int frameCount) const;
    // The cache back to spkcacheLen frames; nothing without cache probabilities.
    void compressSpeakerCache(SortformerStreamingState& state) const;

    const SortformerConfig& config() const noexcept { return config_; }

private:
    AppLogger logger_;
    SortformerConfig config_;
};

// The compression settings of a Sortformer configuration.
SpeakerCacheCompressionSettings compressionSettings(const SortformerConfig& config);

}  // namespace velomir
