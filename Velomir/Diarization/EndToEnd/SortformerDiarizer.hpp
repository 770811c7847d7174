#pragma once
// The streaming Sortformer diarizer: audio becomes mel windows (SortformerFeatures), each window
// runs through the model with the speaker cache and FIFO (SortformerModels), the state updater
// cuts the output into confirmed and tentative frames and keeps the memories, and the timeline
// turns the frames into segments. It also diarizes a whole recording in one call and learns
// known speakers from short clips (enrollSpeaker, in SortformerEnrollment.cpp).
//
// Thread-safe: one non-recursive lock serializes every operation that reads or changes the
// session; progress callbacks run under it and must not call back into the diarizer. Lock
// order: the diarizer's, then the timeline's.
#include "Velomir/Diarization/EndToEnd/Diarizer.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerFeatures.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerModels.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerStateUpdater.hpp"

#include <mutex>

namespace velomir {

class SortformerDiarizer final : public Diarizer {
public:
    explicit SortformerDiarizer(SortformerConfig config = SortformerConfig::defaultPreset(),
                                DiarizerTimelineConfig timelineConfig = DiarizerTimelineConfig::defaults());

    // Loads the model at the path (SortformerModels::load), checks it against the
    // configuration (a mismatch is logged, not refused) and starts a fresh session.
    void initialize(const std::filesystem::path& mainModelPath,
                    std::optional<coreml::MLComputeUnits> computeUnits = std::nullopt);
    void initialize(SortformerModels models);

    const SortformerConfig& config() const noexcept { return config_; }
    SortformerStreamingState state() const;

    bool isAvailable() const override;
    std::int64_t numFramesProcessed() const override;
    std::optional<std::int64_t> targetSampleRate() const override { return config_.sampleRate; }
    std::optional<double> modelFrameHz() const override;
    std::optional<std::int64_t> numSpeakers() const override { return config_.numSpeakers; }
    std::shared_ptr<DiarizerTimeline> timeline() const override;

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFileURL,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    void reset() override;
    void cleanup() override;
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio, std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> name,
                                                   bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

    // The configuration-mismatch message for a model's embedded values, or nothing when they
    // agree.
    static std::optional<std::string> mismatchMessage(const SortformerConfig& config,
                                                      const SortformerModels::EmbeddedConfig& model);

private:
    using Lock = std::unique_lock<std::mutex>;
    std::vector<float> toTargetRate(std::span<const float> samples, std::optional<double> sourceSampleRate) const;
    void install(SortformerModels models);
    void resetSession(bool keepingSpeakers);
    // Runs every ready window; the confirmed rows since the call began, or nothing.
    std::optional<DiarizerChunkResult> processAvailableChunks();
    SortformerModels::MainModelOutput runWindow(std::span<const float> features, int melFrames);
    StreamingUpdateResult updateWith(const SortformerModels::MainModelOutput& output, int leftContext, int rightContext);
    std::optional<DiarizerTimelineUpdate> processLocked();
    std::shared_ptr<DiarizerTimeline> processCompleteLocked(std::span<const float> samples,
                                                            std::optional<bool> keepingEnrolledSpeakers,
                                                            bool finalizeOnCompletion,
                                                            const ProgressCallback& progressCallback);

    mutable std::mutex lock_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    SortformerStreamingState state_;
    std::int64_t numFramesProcessed_ = 0;
    bool finalized_ = false;
    SortformerConfig config_;
    AppLogger logger_;
    SortformerStateUpdater stateUpdater_;
    std::optional<SortformerModels> models_;
    SortformerFeatureStream features_;
    std::int64_t diarizerChunkIndex_ = 0;
};

}  // namespace velomir
