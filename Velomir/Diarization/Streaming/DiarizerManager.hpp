#pragma once
// The streaming speaker diarizer: who spoke when in a run of samples, cut into chunks of whole
// seconds. Each chunk's segmentation gives three local speaker slots; each active slot gets one
// embedding from the frames where it speaks alone, and the speaker database (which lives here,
// across chunks and calls) matches it to a known speaker or founds "1", "2", ... in order of
// first appearance; the slots' frames become timed segments. Given loaded models by
// initialize() before it diarizes; it never downloads. No lock: calls on one manager must not
// overlap. Blocking.
#include "Velomir/Diarization/DiarizationResult.hpp"
#include "Velomir/Diarization/Streaming/DiarizerConfig.hpp"
#include "Velomir/Diarization/Streaming/DiarizerModels.hpp"
#include "Velomir/Diarization/Streaming/SegmentationProcessor.hpp"
#include "Velomir/Diarization/Streaming/SpeakerManager.hpp"
#include "Velomir/Foundation/Audio/AudioValidationResult.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

class EmbeddingExtractor;

class DiarizerManager {
public:
    static constexpr double frameSeconds = 0.016875;  // one segmentation frame
    using ProgressHandler = std::function<void(double fraction)>;

    explicit DiarizerManager(DiarizerConfig config = DiarizerConfig::defaults());

    const AppLogger& logger() const noexcept { return logger_; }
    const DiarizerConfig& config() const noexcept { return config_; }
    const std::optional<DiarizerModels>& models() const noexcept { return models_; }
    const SegmentationProcessor& segmentationProcessor() const noexcept { return segmentationProcessor_; }
    const std::shared_ptr<EmbeddingExtractor>& embeddingExtractor() const noexcept { return embeddingExtractor_; }
    void setEmbeddingExtractor(std::shared_ptr<EmbeddingExtractor> extractor) {
        embeddingExtractor_ = std::move(extractor);
    }
    // The speaker database; callers may read and change it between calls.
    SpeakerManager& speakerManager() noexcept { return speakerManager_; }
    const SpeakerManager& speakerManager() const noexcept { return speakerManager_; }

    bool isInitialized() const noexcept { return models_.has_value(); }
    // Takes the models and a new embedding extractor over their embedding model. Never fails.
    void initialize(DiarizerModels models);
    // Drops the models; the extractor and the speaker database stay.
    void cleanup();

    // Not empty, every value finite, Euclidean norm above 0.1.
    bool validateEmbedding(std::span<const float> embedding) const;
    // Duration at 16 kHz; issues: too short, no data, too quiet.
    AudioValidationResult validateAudio(std::span<const float> samples) const;
    // Loads known speakers into the database, leaving ids already there unchanged (permanent
    // speakers kept).
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);

    // The unnormalized 256-value embedding of one voice (only its first 10 s at 16 kHz weigh).
    // Throws DiarizerError: notInitialized, processingFailed when the segmentation model declares
    // no frame count, embeddingExtractionFailed; and the model's errors.
    std::vector<float> extractSpeakerEmbedding(std::span<const float> samples);

    // The segments of every chunk in order, times shifted by `startTime`; `progress` hears each
    // chunk's share done and then 1.0. In debug mode the result also holds every speaker of the
    // database and the stage timings. Throws DiarizerError::notInitialized, processingFailed for
    // chunk settings that cut nothing sensible (checked before any chunk), and the errors of the
    // models; a failed chunk drops the call's segments (speakers already made stay).
    DiarizationResult diarize(std::span<const float> samples, std::int64_t sampleRate = 16000,
                              const ProgressHandler& progress = {}, double startTime = 0);

private:
    struct ChunkResult {
        std::vector<TimedSpeakerSegment> segments;
        double segmentationSeconds = 0, embeddingSeconds = 0, clusteringSeconds = 0;
    };
    struct SlotSpeakers {
        std::vector<std::string> ids;               // empty: the slot has no speaker
        std::vector<std::vector<float>> embeddings;  // as the model returned them
        std::vector<float> activity;                 // active frames per slot
    };

    ChunkResult analyzeChunk(std::span<const float> chunk, const coreml::MLModel& segmentationModel,
                             std::int64_t chunkSize, std::vector<float>& buffer, double chunkOffset);
    SlotSpeakers assignSlots(const SegmentationProcessor::Activity& activity, std::vector<std::vector<float>> embeddings);
    std::vector<TimedSpeakerSegment> buildTimedSegments(const std::vector<std::vector<float>>& activity,
                                                        const SlotSpeakers& slots, double chunkOffset) const;

    AppLogger logger_;
    DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    std::shared_ptr<EmbeddingExtractor> embeddingExtractor_;
    SpeakerManager speakerManager_;
};

}  // namespace velomir
