#pragma once
// The fixed numbers of the voice-activity model: 16 kHz input, one probability per 256 ms chunk,
// and the samples of the previous chunk the model sees in front of each new one.
#include <cstdint>

namespace velomir::VadConstants {

inline constexpr std::int64_t sampleRate = 16000;
inline constexpr std::int64_t chunkSize = 4096;
inline constexpr std::int64_t contextSize = 64;
inline constexpr std::int64_t modelInputLength = contextSize + chunkSize;
inline constexpr std::int64_t stateWidth = 128;

}  // namespace velomir::VadConstants
