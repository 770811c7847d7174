#pragma once
// Small helpers shared by the chunked recognizer's files: frame rounding and signal energy.
#include <cstdint>
#include <vector>

namespace velomir::chunked {

constexpr int64_t frameSamples = 1280;

// Down to a whole frame, truncating toward zero as the integer division does.
constexpr int64_t floorToFrame(int64_t samples) { return samples / frameSamples * frameSamples; }

inline double sumOfSquares(const std::vector<float>& samples) {
    double sum = 0;
    for (float sample : samples) sum += double(sample) * double(sample);
    return sum;
}

}  // namespace velomir::chunked
