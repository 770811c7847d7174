/*
 * Allocates the four buffers of the carried state at full capacity and filled with zeros, while
 * both lengths keep their default of 0, so a new state holds no valid rows.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3State.hpp"

#include <cstddef>

namespace velomir {

Nemotron3StreamingState::Nemotron3StreamingState(const Nemotron3Config& config)
    : spkcache(std::size_t(config.spkcacheLen) * std::size_t(config.preEncoderDims), 0.0f),
      spkcachePreds(std::size_t(config.spkcacheLen) * std::size_t(config.numSpeakers), 0.0f),
      fifo(std::size_t(config.fifoLen) * std::size_t(config.preEncoderDims), 0.0f),
      fifoPreds(std::size_t(config.fifoLen) * std::size_t(config.numSpeakers), 0.0f) {}

}  // namespace velomir
