#pragma once
// Audio for chunked-recognition tests: an even, deterministic noise (every frame has nearly the
// same energy, so no point is quieter than its neighbours) and a processor over given samples.
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace velomir::testing {

inline std::vector<float> noise(size_t count, float level, uint32_t seed = 12345) {
    std::vector<float> samples(count);
    uint32_t state = seed;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = level * (float(state >> 8) / float(1 << 24) * 2.0f - 1.0f);
    }
    return samples;
}

inline ChunkProcessor processorOver(std::vector<float> samples) {
    ChunkProcessor processor;
    processor.totalSamples = int64_t(samples.size());
    processor.sampleSource = std::make_shared<const ArrayAudioSampleSource>(std::move(samples));
    return processor;
}

}  // namespace velomir::testing
