#pragma once
// Settings of the streaming Sortformer diarizer. The fixed fields hold the values every shipped
// model was exported with; a configuration made by hand has no model variant, and preset (or
// ModelNames::Sortformer::config) gives a variant's own. Lengths count model frames (80 ms,
// `subsamplingFactor` mel frames of 10 ms) unless their name says mel.
#include "Velomir/ModelHub/SortformerModelNames.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velomir {

struct SortformerConfig {
    std::optional<ModelNames::Sortformer::Variant> modelVariant;
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    int numSpeakers = 4;
    int preEncoderDims = 512;
    int subsamplingFactor = 8;
    int chunkLen = 6;
    int chunkLeftContext = 1;
    int chunkRightContext = 7;
    int fifoLen = 40;
    int spkcacheLen = 188;
    int spkcacheUpdatePeriod = 31;
    int spkcacheSilFramesPerSpk = 3;
    bool debugMode = false;
    int sampleRate = 16000;
    int melWindow = 400;
    int melStride = 160;
    int melFeatures = 128;
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int maxIndex = 99999;

    // The normalising constructor: chunkLen at least 1, spkcacheLen at least room for one frame
    // of each speaker above its silence frames, spkcacheUpdatePeriod within chunkLen ..
    // fifoLen + chunkLen. The fixed fields keep their shipped values.
    static SortformerConfig make(std::optional<ModelNames::Sortformer::Variant> modelVariant,
                                 ModelNames::Sortformer::ModelPrecision precision, int chunkLen,
                                 int chunkLeftContext, int chunkRightContext, int fifoLen,
                                 int spkcacheLen, int spkcacheUpdatePeriod,
                                 int spkcacheSilFramesPerSpk = 3, bool debugMode = false,
                                 float silenceThreshold = 0.2f, float predScoreThreshold = 0.25f,
                                 float scoresBoostLatest = 0.05f, float strongBoostRate = 0.75f,
                                 float weakBoostRate = 1.5f, float minPosScoresRate = 0.5f);
    // The variant's preset; defaultPreset is fastV2_1's.
    static SortformerConfig preset(ModelNames::Sortformer::Variant variant);
    static SortformerConfig defaultPreset() { return preset(ModelNames::Sortformer::defaultVariant); }

    // Seconds per model frame, in single precision as the models count them (0.08).
    float frameDurationSeconds() const {
        return float(subsamplingFactor) * float(melStride) / float(sampleRate);
    }
    // Mel frames of a whole window: left context, chunk and right context.
    int chunkMelFrames() const {
        return (chunkLen + chunkLeftContext + chunkRightContext) * subsamplingFactor;
    }
    int coreChunkMelFrames() const { return subsamplingFactor * chunkLen; }
    // The real samples a stream has received when the mel frames of its first `modelFrames`
    // model frames are complete: the last one is centred on its first sample, and its analysis
    // window reaches half a window past that. A streamed window is cut at this count for the
    // model frames up to the end of its right context, however the audio was pushed.
    std::int64_t samplesThroughModelFrames(std::int64_t modelFrames) const {
        return (modelFrames * subsamplingFactor - 1) * melStride + melWindow / 2;
    }
    // Same model input shapes: window, FIFO and speaker cache lengths.
    bool isCompatible(const SortformerConfig& other) const {
        return chunkMelFrames() == other.chunkMelFrames() && fifoLen == other.fifoLen &&
               spkcacheLen == other.spkcacheLen;
    }

    // SortformerError::configurationError naming the first field out of range and its value:
    // speaker slots, widths, rates, the chunk and the cache lengths below 1, contexts, the FIFO,
    // silence frames or the index limit below 0, a threshold or boost that is no finite number,
    // a mel window or stride below 1.
    void validate() const;
    // Every field as "name=value", comma-separated, the variant and precision first.
    std::string describe() const;

    // The model file of the variant and precision; nothing without a variant.
    std::optional<std::string> modelFile() const {
        if (!modelVariant) return std::nullopt;
        return ModelNames::Sortformer::modelFile(*modelVariant, precision);
    }

    bool operator==(const SortformerConfig&) const = default;
};

// Settings of the offline Sortformer diarizer and its model: windows of windowOutputFrames model
// frames (subsamplingFactor mel frames of melStride samples each), consecutive windows sharing
// overlapOutputFrames of them. Only precision and overlapOutputFrames are meant to change; the
// other fields describe the shipped model.
struct OfflineSortformerConfig {
    static constexpr int defaultOverlapOutputFrames = 100;

    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    int windowOutputFrames = 384;
    int subsamplingFactor = 8;
    int numSpeakers = 4;
    int melFeatures = 128;
    int sampleRate = 16000;
    int melWindow = 400;
    int melStride = 160;
    int overlapOutputFrames = defaultOverlapOutputFrames;

    OfflineSortformerConfig() = default;
    explicit OfflineSortformerConfig(ModelNames::Sortformer::ModelPrecision precision,
                                     int overlapOutputFrames = defaultOverlapOutputFrames)
        : precision(precision), overlapOutputFrames(overlapOutputFrames) {}
    static OfflineSortformerConfig defaults() { return {}; }

    // Seconds per model frame, in single precision (0.08).
    float frameDurationSeconds() const {
        return float(subsamplingFactor) * float(melStride) / float(sampleRate);
    }
    // Mel frames of one window (3072).
    int windowMelFrames() const { return windowOutputFrames * subsamplingFactor; }

    std::string modelFile() const { return ModelNames::sortformerOffline(precision); }

    // The most speaker slots: windows are aligned by trying every order of the speaker columns
    // (8! = 40320 at most).
    static constexpr int mostSpeakers = 8;
    // std::invalid_argument naming what is out of range and the value: 1 to mostSpeakers
    // speaker slots, a window of 1 model frame or more of 1 mel frame or more (within int), a
    // sample rate, mel window and stride of 1 or more.
    void validate() const;
    // Every field as "name=value", comma-separated.
    std::string describe() const;

    bool operator==(const OfflineSortformerConfig&) const = default;
};

}  // namespace velomir

namespace velomir::ModelNames::Sortformer {

// The streaming configuration the variant's model was exported with.
SortformerConfig config(Variant variant);
// Whether a configuration has the variant's input geometry (window, FIFO and cache lengths).
bool matches(Variant variant, const SortformerConfig& configuration);

}  // namespace velomir::ModelNames::Sortformer
