/*
 * Works out how long a chunk is, how far apart chunks start and where the evenly spaced ones
 * begin, and reads their samples. Sizes are rounded down to whole frames so that chunk positions
 * convert to frame numbers without a remainder.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Velomir/ASR/Chunked/ChunkSignal.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"

#include <algorithm>

namespace velomir {

using chunked::floorToFrame;

namespace {

// 240000 less 160 samples, so a chunk plus its frame rounding always fits the model window.
constexpr int64_t chunkBudgetSamples = 239840;

}  // namespace

ChunkProcessor::ChunkGeometry ChunkProcessor::chunkGeometry(
    bool usesMelContext, std::optional<AsrModelVersion> version) const {
    ChunkGeometry geometry;
    geometry.melContextSamples = usesMelContext ? melContextSamples : 0;
    // With 1280-sample frames, 239840 becomes 187 frames (239360); a mel context of 1280 leaves
    // 238560, which becomes 186 frames (238080).
    geometry.chunkSamples =
        floorToFrame(std::max(chunkBudgetSamples - geometry.melContextSamples, samplesPerFrame));
    const bool v3Family = version && isV3Family(*version);
    // Seven warm-up frames make 8960 samples; an unknown version gets none.
    geometry.warmupPrefixSamples =
        (!usesMelContext && v3Family) ? int64_t(noMelWarmupPrefixFrames) * samplesPerFrame : 0;
    geometry.strideSamples = strideSamples(geometry.chunkSamples);
    return geometry;
}

int64_t ChunkProcessor::strideSamples(int64_t chunkSamples) const {
    // An overlap of 1.01 s is 16160 samples, floored to 12 frames (15360), so a 239360 chunk
    // strides 224000.
    const int64_t overlap =
        floorToFrame(std::min(chunkSamples / 2, int64_t(overlapSeconds * 16000.0)));
    // At least one frame, since a stride of zero would keep the loop in regularChunkStarts from
    // ending.
    return floorToFrame(std::max(chunkSamples - overlap, samplesPerFrame));
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::regularChunkStarts(
    int64_t stride) const {
    // Start 0 is present even for empty audio. A start equal to the total is not added: at stride
    // 207360, 207360 samples give one chunk and 207361 give two.
    std::vector<ChunkStartDecision> starts{{0, false}};
    for (int64_t start = stride; start < totalSamples; start += stride)
        starts.push_back({start, false});
    return starts;
}

std::vector<float> ChunkProcessor::readSamples(int64_t from, int64_t count) const {
    // A negative count yields an empty vector, and the buffer starts out as silence.
    std::vector<float> samples(size_t(std::max<int64_t>(count, 0)), 0.0f);
    if (count > 0) sampleSource->copySamples(samples.data(), from, count);
    return samples;
}

}  // namespace velomir
