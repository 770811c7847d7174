#pragma once
// The Nano Chatterbox engine's output capacity: the extended set trades memory for longer audio
// (twice the flow tokens and mel frames).
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class ChatterboxNanoOutputCapacity { standard, extended };

constexpr RawValueTable<ChatterboxNanoOutputCapacity, 2> rawValueTable(
    ChatterboxNanoOutputCapacity) {
    return {{{{ChatterboxNanoOutputCapacity::standard, "standard"},
              {ChatterboxNanoOutputCapacity::extended, "extended"}}}};
}

// Speech tokens (voice prompt included) the capacity's flow model takes: 500 or 1000.
constexpr int flowTokenCapacity(ChatterboxNanoOutputCapacity capacity) {
    return capacity == ChatterboxNanoOutputCapacity::extended ? 1000 : 500;
}
// Mel frames of its flow output and vocoder input: 1000 or 2000.
constexpr int melFrameCapacity(ChatterboxNanoOutputCapacity capacity) {
    return capacity == ChatterboxNanoOutputCapacity::extended ? 2000 : 1000;
}
// The speech tokens left after a prompt and the three silence tokens; 0 when none are.
constexpr int maxSpeechTokens(ChatterboxNanoOutputCapacity capacity, int promptTokenCount) {
    const int left = flowTokenCapacity(capacity) - promptTokenCount - 3;
    return left < 0 ? 0 : left;
}

}  // namespace velomir
