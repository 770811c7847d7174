/*
 * Sets up the empty memory a stream starts with and empties it again.
 */
#include "Velomir/Diarization/EndToEnd/SortformerStreamingState.hpp"

#include <cstddef>

namespace velomir {

SortformerStreamingState::SortformerStreamingState(const SortformerConfig& config)
    : meanSilenceEmbedding(std::size_t(config.preEncoderDims), 0.0f) {
    // Both stores briefly exceed their limits, because an update appends before it trims; the
    // extra room spares a reallocation then.
    spkcache.reserve(std::size_t(config.spkcacheLen + config.spkcacheUpdatePeriod) * std::size_t(config.preEncoderDims));
    fifo.reserve(std::size_t(config.fifoLen + config.chunkLen) * std::size_t(config.preEncoderDims));
}

void SortformerStreamingState::clear() {
    spkcache.clear();
    spkcacheLength = 0;
    spkcachePreds.reset();
    fifo.clear();
    fifoLength = 0;
    fifoPreds.reset();
    meanSilenceEmbedding.clear();
    silenceFrameCount = 0;
}

}  // namespace velomir
