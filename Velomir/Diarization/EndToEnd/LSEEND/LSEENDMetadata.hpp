#pragma once
// The LS-EEND model's own description, read from the "config" entry of its creator-defined
// metadata: every size of the front end, the state tensors and the outputs derives from it.
// Keys may be written in snake case ("chunk_size") or camel case ("chunkSize").
#include <cstdint>
#include <string>

namespace velomir {

struct LSEENDMetadata {
    std::int64_t chunkSize = 0;
    float frameDurationSeconds = 0;
    std::int64_t maxSpeakers = 0;
    std::int64_t sampleRate = 0;
    std::int64_t maxNspks = 0;
    std::int64_t hopLength = 0;
    std::int64_t winLength = 0;
    std::int64_t nMels = 0;
    std::int64_t contextSize = 0;
    std::int64_t subsampling = 0;
    std::int64_t convDelay = 0;
    std::int64_t nUnits = 0;
    std::int64_t nHeads = 0;
    std::int64_t encNLayers = 0;
    std::int64_t decNLayers = 0;
    std::int64_t convKernelSize = 0;

    // Elements any one array sized from the metadata may hold.
    static constexpr std::int64_t maxArrayElements = std::int64_t(1) << 24;

    // The smallest power of two at least winLength (0 for 0).
    std::int64_t nFFT() const;
    // Mel frames one prediction consumes.
    std::int64_t inputMelFrames() const { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }
    std::int64_t headDim() const { return nHeads == 0 ? 0 : nUnits / nHeads; }

    // The JSON text decoded and checked: LSEENDError::initializationFailed naming the field for
    // a missing or mistyped key and for sizes no working model has (a non-positive size, nHeads
    // not dividing nUnits, a hop longer than half the FFT, a context shorter than the
    // subsampling, an array past maxArrayElements). Nothing is allocated before that.
    static LSEENDMetadata decode(const std::string& json);
    // The sixteen keys in camel case, in field order.
    std::string encode() const;

    bool operator==(const LSEENDMetadata&) const = default;
};

}  // namespace velomir
