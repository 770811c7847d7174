#pragma once
// One 80 ms frame of the natural voice (1920 samples of mono audio at 24 kHz) and where it
// stands in what was sent: frames come piece by piece, chunk by chunk, step by step, each
// continuing the previous one's audio.
#include <optional>
#include <vector>

namespace velomir::PocketTtsSynthesizer {

struct AudioFrame {
    std::vector<float> samples;
    int frameIndex = 0;   // the generation step within its chunk, from 0
    int chunkIndex = 0;   // the chunk within its piece, from 0
    int chunkCount = 0;   // chunks of the piece
    std::optional<int> utteranceIndex;  // the piece, counting non-blank ones; sessions only
};

}  // namespace velomir::PocketTtsSynthesizer
