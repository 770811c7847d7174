/*
 * Streams audio through an LS-EEND model and gathers the speaker activity on a timeline. addAudio
 * queues samples in the feature session, processQueuedChunks runs each complete chunk through the
 * model, and the resulting frames go to the timeline in one batch. The whole-recording calls wrap
 * the same path in a reset before and an optional flush after. framesFedToModel_ and the session
 * must be reset together, since the count decides how many warm-up frames a chunk has. finalized_
 * marks a stream already flushed.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDDiarizer.hpp"

#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDError.hpp"

namespace velomir {
namespace {

DiarizerTimelineConfig storedConfig(const std::optional<DiarizerTimelineConfig>& given) {
    if (given) return *given;
    // Holds until a model is known: applyModel overwrites numSpeakers and frameDurationSeconds,
    // while the thresholds, pads and other settings stay as given or as set here.
    return DiarizerTimelineConfig::frames(1, 0.1f, 0.5f, 0.5f, 0, 0, 0, 0, DiarizerActivityType::sigmoids, std::nullopt,
                                          true);
}

}  // namespace

LSEENDDiarizer::LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(storedConfig(timelineConfig)) {
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
}

LSEENDDiarizer::LSEENDDiarizer(std::shared_ptr<LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(storedConfig(timelineConfig)) {
    session_ = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    model_ = std::move(model);
    applyModel(model_->metadata());
}

LSEENDDiarizer::LSEENDDiarizer(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                               std::optional<DiarizerTimelineConfig> timelineConfig)
    : LSEENDDiarizer(LSEENDModel::load(variant, stepSize), std::move(timelineConfig)) {}

void LSEENDDiarizer::applyModel(const LSEENDMetadata& metadata) {
    timelineConfig_.numSpeakers = metadata.maxSpeakers;
    timelineConfig_.frameDurationSeconds = metadata.frameDurationSeconds;
    // A new timeline is made because the speaker count and frame length may have changed. A caller
    // still holding the old shared pointer keeps the old results and sees no later frames.
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
    targetSampleRate_ = metadata.sampleRate;
    modelFrameHz_ = 1.0 / double(metadata.frameDurationSeconds);
    numSpeakers_ = metadata.maxSpeakers;
    isAvailable_ = true;
}

void LSEENDDiarizer::initialize(std::shared_ptr<LSEENDModel> model) {
    // Built in a local first, so a throw from the constructor leaves the present model and session
    // in place.
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    model_ = std::move(model);
    session_ = std::move(session);
    applyModel(model_->metadata());
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
}

void LSEENDDiarizer::initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                                const std::optional<std::filesystem::path>& cacheDirectory,
                                coreml::MLComputeUnits computeUnits) {
    initialize(LSEENDModel::load(variant, stepSize, cacheDirectory, computeUnits));
}

std::int64_t LSEENDDiarizer::numFramesProcessed() const { return timeline_->numFinalizedFrames(); }

void LSEENDDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    // Empty input returns before the session check, so it is accepted even with no model.
    if (samples.empty()) return;
    if (!session_) throw LSEENDError::notInitialized();
    session_->addAudio(samples, sourceSampleRate, true);
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process() { return processQueuedChunks(true); }

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate) {
    addAudio(samples, sourceSampleRate);
    return process();
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::processQueuedChunks(bool trackFrames,
                                                                          const ProgressCallback& progress) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    const auto& m = model_->metadata();
    const std::int64_t samplesPerChunk = m.hopLength * m.subsampling * m.chunkSize;
    // Counted before the loop uses the chunks up, as it gives the fixed total for the progress
    // calls.
    const std::int64_t ready = session_->readyChunkCount();
    const std::int64_t total = ready * samplesPerChunk;
    std::vector<float> predictions;
    predictions.reserve(std::size_t(ready * m.maxSpeakers * m.chunkSize));
    std::int64_t chunks = 0;
    while (auto* input = session_->nextChunkInput()) {
        if (trackFrames) {
            // Marks the output frames that still fall within the convolution delay. With chunkSize
            // 4 and convDelay 6, for example, the first three chunks get 4, 2 and 0 as
            // framesFedToModel_ goes 0, 4, 8; the max keeps the count from going negative
            // afterwards.
            input->setWarmupFrames(std::max<std::int64_t>(0, std::min(m.chunkSize, m.convDelay - framesFedToModel_)));
            framesFedToModel_ += m.chunkSize;
        }
        const auto frames = model_->predict(*input);
        predictions.insert(predictions.end(), frames.begin(), frames.end());
        ++chunks;
        if (progress) progress(chunks * samplesPerChunk, total, chunks);
    }
    // Empty when no chunk was ready, or when predict gave no frames for the chunks run; those
    // chunks still count in framesFedToModel_.
    if (predictions.empty()) return std::nullopt;
    return timeline_->addPredictions(predictions, {});
}

void LSEENDDiarizer::prepareWholeRecording(std::optional<bool> keepingEnrolledSpeakers) {
    if (!session_ || !model_) throw LSEENDError::notInitialized();
    // Read before the timeline is cleared. With no choice given, names survive on a timeline
    // without segments, as enrollment leaves it, while a timeline that holds an earlier recording
    // loses them.
    const bool keep = keepingEnrolledSpeakers.value_or(!timeline_->hasSegments());
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    auto held = timeline_->lock();
    timeline_->resetUnlocked(keep, held);
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::finishWholeRecording(bool finalizeOnCompletion,
                                                                       const ProgressCallback& progress) {
    // Flushing comes before the chunks are run, so the end of the recording is among them. Without
    // finalizeOnCompletion the stream stays open for more audio or a later finalizeSession.
    if (finalizeOnCompletion) session_->flush(true);
    processQueuedChunks(true, progress);
    if (finalizeOnCompletion) {
        auto held = timeline_->lock();
        timeline_->finalizePending(held);
        finalized_ = true;
    }
    return timeline_;
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    prepareWholeRecording(keepingEnrolledSpeakers);
    addAudio(samples, sourceSampleRate);
    return finishWholeRecording(finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    // Also throws if no session exists, which the direct use of session_ below relies on.
    prepareWholeRecording(keepingEnrolledSpeakers);
    session_->addAudio(audioFileURL);
    return finishWholeRecording(finalizeOnCompletion, progressCallback);
}

void LSEENDDiarizer::reset() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    auto held = timeline_->lock();
    timeline_->resetUnlocked(false, held);
}

// Drops the model and the session but keeps timeline_, so results can still be read. Until the
// next initialize, process throws notInitialized.
void LSEENDDiarizer::cleanup() {
    if (session_) session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    model_.reset();
    session_.reset();
    targetSampleRate_.reset();
    modelFrameHz_.reset();
    numSpeakers_.reset();
    isAvailable_ = false;
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::finalizeSession() {
    if (finalized_) return std::nullopt;
    if (!session_) throw LSEENDError::notInitialized();
    session_->flush(true);
    auto update = processQueuedChunks(true);
    // Locked after the chunks are run, because addPredictions inside that call does the timeline's
    // own locking.
    auto held = timeline_->lock();
    timeline_->finalizePending(held);
    finalized_ = true;
    // Holds just what the flushed chunks added, and is nullopt if they gave no frames even though
    // pending segments were finalized.
    return update;
}

}  // namespace velomir
