#pragma once
// The geometry and model constants of the Parakeet Unified models, shared by the streaming and
// the offline recognizer. A streaming window is leftFrames of past context, chunkFrames that the
// window adds and decodes and rightFrames of look-ahead, all in encoder frames of frameSamples
// (80 ms); the latency is the chunk plus the look-ahead. The four streaming sets are (70, 13, 13)
// 2080 ms, (70, 7, 7) 1120 ms, (70, 7, 1) 640 ms and (70, 2, 2) 320 ms; the offline set takes
// (70, 13, 13) and cuts its own 15 s windows.
#include <cstdint>
#include <string>

namespace velomir {

struct UnifiedConfig {
    std::int64_t leftFrames;
    std::int64_t chunkFrames;
    std::int64_t rightFrames;
    std::int64_t sampleRate;
    std::int64_t frameSamples;
    std::int64_t melFeatures;
    std::int64_t decoderLayers;
    std::int64_t decoderHidden;
    std::int64_t blankIdx;
    std::int64_t maxSymbolsPerFrame;

    // (70, chunk, right) with the constants every published set has: 16 kHz, 1280 samples a
    // frame, 128 mel bins, a 2 × 640 LSTM, blank 1024, at most 10 tokens a frame.
    static UnifiedConfig standard(std::int64_t chunkFrames, std::int64_t rightFrames);

    std::int64_t windowSamples() const { return (leftFrames + chunkFrames + rightFrames) * frameSamples; }
    std::int64_t chunkSamples() const { return chunkFrames * frameSamples; }
    std::int64_t rightContextSamples() const { return rightFrames * frameSamples; }
    std::int64_t latencyMs() const { return (chunkFrames + rightFrames) * frameSamples * 1000 / sampleRate; }
    // ASRError::processingFailed naming the first field out of range and its value: negative
    // context frames, a chunk, sample rate, frame, mel, decoder or symbol count below 1, a
    // negative blank id.
    void validate() const;
    // Every field as "name=value", comma-separated.
    std::string describe() const;

    // "<left>_<chunk>_<right>", the name of the streaming encoder bundle.
    std::string encoderVariantTag() const;

    bool operator==(const UnifiedConfig&) const = default;
};

}  // namespace velomir
