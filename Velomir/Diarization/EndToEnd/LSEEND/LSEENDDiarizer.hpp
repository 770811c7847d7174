#pragma once
// The LS-EEND diarizer: complete chunks from the streaming front end run through the model one
// prediction each, and every prediction goes to the timeline as finalized frames (the model has
// no look-ahead). A known speaker's clip can be enrolled: it runs through the live model state,
// so the model keeps that voice in one slot, and that slot is named on the timeline.
//
// One caller at a time: the diarizer has no lock of its own (the front end, the model and the
// timeline each serialize themselves).
#include "Velomir/Diarization/EndToEnd/Diarizer.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDFeatureProvider.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

namespace velomir {

class LSEENDDiarizer final : public Diarizer {
public:
    explicit LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    LSEENDDiarizer(std::shared_ptr<LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    // The variant's model from the default models folder on the CPU.
    LSEENDDiarizer(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                   std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    // Installs the model with a new front end and a new timeline; on error nothing changes.
    void initialize(std::shared_ptr<LSEENDModel> model);
    void initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                    const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                    coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::cpuOnly);

    bool isAvailable() const override { return isAvailable_; }
    std::int64_t numFramesProcessed() const override;
    std::optional<std::int64_t> targetSampleRate() const override { return targetSampleRate_; }
    std::optional<double> modelFrameHz() const override { return modelFrameHz_; }
    std::optional<std::int64_t> numSpeakers() const override { return numSpeakers_; }
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }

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

    std::int64_t framesFedToModel() const noexcept { return framesFedToModel_; }
    const LSEENDFeatureProvider* session() const noexcept { return session_.get(); }

private:
    std::optional<DiarizerTimelineUpdate> processQueuedChunks(bool trackFrames, const ProgressCallback& progress = {});
    void applyModel(const LSEENDMetadata& metadata);
    void prepareWholeRecording(std::optional<bool> keepingEnrolledSpeakers);
    std::shared_ptr<DiarizerTimeline> finishWholeRecording(bool finalizeOnCompletion, const ProgressCallback& progress);

    std::shared_ptr<LSEENDModel> model_;
    std::unique_ptr<LSEENDFeatureProvider> session_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    bool isAvailable_ = false;
    std::optional<std::int64_t> targetSampleRate_;
    std::optional<double> modelFrameHz_;
    std::optional<std::int64_t> numSpeakers_;
    std::int64_t framesFedToModel_ = 0;
    DiarizerTimelineConfig timelineConfig_;
    bool finalized_ = false;
    AppLogger logger_{"LSEENDDiarizer"};
};

}  // namespace velomir
