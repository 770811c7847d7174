#pragma once
// Owns the filter-bank and speaker-embedding models of the embedding stage: checks their inputs
// and outputs, builds their input arrays, runs them, and embeds arbitrary spans. The chunk loop
// over segmentation windows is extractEmbeddings.
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Diarization/Offline/PLDATransform.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace foundation {
template <typename T>
class Channel;
}

namespace velomir {

class ANEMemoryOptimizer;
class AudioSampleSource;

class OfflineEmbeddingExtractor {
public:
    using Array = std::shared_ptr<coreml::MLMultiArray>;

    // Throws OfflineDiarizationError::processingFailed (with the logged message) when a model
    // lacks a required input or output.
    OfflineEmbeddingExtractor(std::shared_ptr<const coreml::MLModel> fbankModel,
                              std::shared_ptr<const coreml::MLModel> embeddingModel,
                              PLDATransform pldaTransform, OfflineDiarizerConfig config);

    Array makeFbankInput(const float* samples, std::int64_t count) const;
    Array makeWeightsInput(const std::vector<float>& weights) const;
    // Filter-bank features per input, re-centred where a window ends in digital silence.
    std::vector<Array> runFbankBatch(const std::vector<Array>& inputs) const;
    Array runFbank(const Array& input) const;
    std::vector<float> runEmbedding(const Array& fbank, const Array& weights) const;
    void warmUp() const;
    // The raw embedding of [start, end) seconds, the span tiled to fill one window.
    std::vector<float> embedSpan(const AudioSampleSource& audio, double start, double end) const;

    // Every active-enough local speaker of every chunk as a timed embedding with its PLDA
    // feature. Blocks on the channel; ends with its error, a model error or cancellation.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& audio,
                                                  foundation::Channel<SegmentationChunk>& chunks) const;
    std::vector<TimedEmbedding> extractEmbeddings(const std::vector<float>& audio,
                                                  const SegmentationOutput& segmentation) const;

    const std::vector<std::int64_t>& fbankInputShape() const noexcept { return fbankInputShape_; }
    const std::vector<std::int64_t>& weightInputShape() const noexcept { return weightInputShape_; }
    std::int64_t audioSampleCount() const noexcept { return audioSampleCount_; }
    std::int64_t weightFrameCount() const noexcept { return weightFrameCount_; }
    std::int64_t modelBatchLimit() const noexcept { return modelBatchLimit_; }
    const OfflineDiarizerConfig& config() const noexcept { return config_; }
    const AppLogger& logger() const noexcept { return logger_; }
    ANEMemoryOptimizer& memoryOptimizer() const noexcept { return *memoryOptimizer_; }
    const PLDATransform& pldaTransform() const noexcept { return pldaTransform_; }

private:
    void normalizeFbankFeatures(coreml::MLMultiArray& features, const coreml::MLMultiArray& audio) const;
    Array makeInput(const std::vector<std::int64_t>& shape, const float* values, std::int64_t count,
                    std::int64_t limit) const;

    std::shared_ptr<const coreml::MLModel> fbankModel_;
    std::shared_ptr<const coreml::MLModel> embeddingModel_;
    PLDATransform pldaTransform_;
    OfflineDiarizerConfig config_;
    AppLogger logger_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::vector<std::int64_t> fbankInputShape_;
    std::vector<std::int64_t> weightInputShape_;
    std::int64_t audioSampleCount_ = 1;
    std::int64_t weightFrameCount_ = 1;
    std::int64_t modelBatchLimit_ = 1;
};

}  // namespace velomir
