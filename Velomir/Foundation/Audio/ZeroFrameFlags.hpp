#pragma once
// Frames of exact digital silence: 25 ms windows at a 10 ms hop over 16 kHz samples.
#include <cstdint>
#include <vector>

namespace velomir {

// Value t is true when no sample in [min(N, 160 t), min(N, 160 t + 400)) is non-zero (a NaN
// counts as non-zero); a window starting at N is silent.
std::vector<bool> zeroFrameFlags(const float* samples, std::int64_t count, std::int64_t frameCount);

}  // namespace velomir
