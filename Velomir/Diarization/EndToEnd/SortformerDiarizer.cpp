/*
 * Audio reaches the model by two routes. Streaming calls queue samples in features_ and run each
 * window as soon as it is ready, while the whole-recording calls cut windows from a separate
 * SortformerFeatureLoader and leave features_ empty. On both routes runWindow reads the cache and
 * FIFO in state_, and updateWith then rewrites them, so windows must run strictly in order, one
 * update after each run. Confirmed rows accumulate, whereas tentative rows are replaced by those
 * of the next window. The numbers of frames and chunks restart in resetSession, which does not
 * touch state_, so its callers decide whether the model's memory survives.
 */
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace velomir {
namespace {

// The model's slot count overrides whatever the timeline configuration says, because prediction
// rows are flat vectors with one value per slot and both sides must agree on the row width.
DiarizerTimelineConfig withSlots(DiarizerTimelineConfig config, int numSpeakers) {
    config.numSpeakers = numSpeakers;
    return config;
}

void append(std::vector<float>& to, const std::vector<float>& values) { to.insert(to.end(), values.begin(), values.end()); }

}  // namespace

// Members are initialized in declaration order, in which timeline_ and state_ come before config_.
// The initializers therefore read the parameter config, which must not be moved from here.
SortformerDiarizer::SortformerDiarizer(SortformerConfig config, DiarizerTimelineConfig timelineConfig)
    : timeline_(std::make_shared<DiarizerTimeline>(withSlots(std::move(timelineConfig), config.numSpeakers))),
      state_(config), config_(config), logger_("SortformerDiarizerPipeline"), stateUpdater_(config), features_(config) {}

std::optional<std::string> SortformerDiarizer::mismatchMessage(const SortformerConfig& c,
                                                               const SortformerModels::EmbeddedConfig& m) {
    // The values are positional, so their order must follow the fields of EmbeddedConfig; swapping
    // two would compare unrelated settings.
    const SortformerModels::EmbeddedConfig own{c.chunkLen, c.chunkLeftContext, c.chunkRightContext, c.fifoLen, c.spkcacheLen};
    if (own == m) return std::nullopt;
    auto values = [](const SortformerModels::EmbeddedConfig& v) {
        return "chunkLen=" + std::to_string(v.chunkLen) + ", leftCtx=" + std::to_string(v.chunkLeftContext) +
               ", rightCtx=" + std::to_string(v.chunkRightContext) + ", fifoLen=" + std::to_string(v.fifoLen) +
               ", spkcacheLen=" + std::to_string(v.spkcacheLen);
    };
    return "Sortformer config mismatch — diarizer config does not match the loaded model. This produces incorrect and "
           "much slower diarization (issue #726). diarizer(" + values(own) + ") vs model(" + values(m) +
           "). Construct SortformerDiarizer with the SortformerConfig matching the model variant.";
}

void SortformerDiarizer::initialize(const std::filesystem::path& mainModelPath,
                                    std::optional<coreml::MLComputeUnits> computeUnits) {
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    auto models = SortformerModels::load(config_, mainModelPath, computeUnits);
    // Read before the move on the next line, after which models no longer holds the value
    // reliably.
    const double duration = models.compilationDuration();
    install(std::move(models));
    logger_.info("Sortformer initialized in " + foundation::fixedDecimal(duration, 2) + "s");
}

void SortformerDiarizer::initialize(SortformerModels models) {
    install(std::move(models));
    logger_.info("Sortformer initialized with pre-loaded models");
}

// Common end of both initialize overloads. A model without embedded values is accepted with no
// comparison, and a mismatch is only logged. The comparison needs no lock since it reads just
// config_ and the argument; the swap of the model and the fresh session happen under one lock, so
// no other call sees the new model with the old state.
void SortformerDiarizer::install(SortformerModels models) {
    if (const auto embedded = models.embeddedConfig())
        if (const auto message = mismatchMessage(config_, *embedded)) logger_.error(*message);
    Lock held(lock_);
    models_.emplace(std::move(models));
    state_ = SortformerStreamingState(config_);
    resetSession(false);
}

SortformerStreamingState SortformerDiarizer::state() const {
    Lock held(lock_);
    return state_;
}

bool SortformerDiarizer::isAvailable() const {
    Lock held(lock_);
    return models_.has_value();
}

std::int64_t SortformerDiarizer::numFramesProcessed() const {
    Lock held(lock_);
    return numFramesProcessed_;
}

std::optional<double> SortformerDiarizer::modelFrameHz() const {
    // Seconds per output frame, worked out in float and widened afterwards. With 0.08 s per frame
    // the result is 1 / double(0.08f), about 12.5 frames per second; doing it all in double would
    // change the last digits.
    const float frame = float(config_.subsamplingFactor) * float(config_.melStride) / float(config_.sampleRate);
    return 1.0 / double(frame);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::timeline() const {
    Lock held(lock_);
    return timeline_;
}

// Samples with no stated rate are taken to be at the model's rate already and are copied
// unchanged. The comparison is exact, so any other rate goes through the converter, except for
// empty input, which returns early.
std::vector<float> SortformerDiarizer::toTargetRate(std::span<const float> samples,
                                                    std::optional<double> sourceSampleRate) const {
    if (!sourceSampleRate || *sourceSampleRate == double(config_.sampleRate)) return {samples.begin(), samples.end()};
    if (samples.empty()) return {};
    return AudioConverter(double(config_.sampleRate)).resample(samples, *sourceSampleRate);
}

// The caller must hold lock_, which is not recursive. The speaker cache in state_ stays as it is:
// callers wanting a clean start replace state_ themselves, and processCompleteLocked leaves it
// alone to keep enrolled voices.
void SortformerDiarizer::resetSession(bool keepingSpeakers) {
    features_.reset();
    diarizerChunkIndex_ = 0;
    numFramesProcessed_ = 0;
    finalized_ = false;
    {
        // The timeline has its own lock, and resetUnlocked takes the held lock as an argument. The
        // inner scope releases it before the feature buffers are reserved.
        auto held = timeline_->lock();
        timeline_->resetUnlocked(keepingSpeakers, held);
    }
    features_.reserve();
}

// Dereferences models_ without a check, so callers must have made sure that a model is loaded.
SortformerModels::MainModelOutput SortformerDiarizer::runWindow(std::span<const float> features, int melFrames) {
    return models_->runMainModel(features, melFrames, state_.spkcache, state_.spkcacheLength, state_.fifo,
                                 state_.fifoLength);
}

StreamingUpdateResult SortformerDiarizer::updateWith(const SortformerModels::MainModelOutput& output, int leftContext,
                                                     int rightContext) {
    // The reported length is the model's word: kept within what it returned.
    const std::size_t dims = std::size_t(config_.preEncoderDims);
    const std::size_t frames = std::size_t(std::max(output.chunkLength, 0));
    // With 13 reported frames, 512 dims and 14 * 512 returned values, min(7168, 6656) keeps 6656
    // and drops the unused last row. A negative length becomes 0 above, since converting it to
    // size_t would give a huge count.
    const std::size_t valid = std::min(output.chunkEmbeddings.size(), frames * dims);
    return stateUpdater_.streamingUpdate(state_, std::span<const float>(output.chunkEmbeddings).first(valid),
                                         output.predictions, leftContext, rightContext);
}

// Stores no result in the timeline and does not advance numFramesProcessed_; the caller must do so
// before calling again, or the next result would carry the same start frame.
std::optional<DiarizerChunkResult> SortformerDiarizer::processAvailableChunks() {
    if (!models_) throw SortformerError::notInitialized();
    std::vector<float> finalized, tentative;
    std::int64_t finalizedFrames = 0;
    while (auto window = features_.nextChunk()) {
        // Checked once per window, so a cancelled call stops between model runs, not inside an
        // update of state_.
        foundation::checkCancellation();
        const auto output = runWindow(window->features, window->melFrames);
        // The first window of a session has no audio before it, so its left context is 0; later
        // windows repeat chunkLeftContext frames that were already confirmed.
        auto update = updateWith(output, diarizerChunkIndex_ < 1 ? 0 : config_.chunkLeftContext, config_.chunkRightContext);
        append(finalized, update.confirmed);
        finalizedFrames += update.confirmedFrameCount();
        // Only the last window's look-ahead is kept, because the next window confirms the frames
        // an earlier look-ahead guessed at.
        tentative = std::move(update.tentative);
        ++diarizerChunkIndex_;
    }
    if (finalized.empty()) return std::nullopt;
    const auto tentativeFrames = std::int64_t(tentative.size()) / config_.numSpeakers;
    return DiarizerChunkResult::make(numFramesProcessed_, std::move(finalized), finalizedFrames, std::move(tentative),
                                     tentativeFrames);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processLocked() {
    auto chunk = processAvailableChunks();
    if (!chunk) return std::nullopt;
    // The chunk already carries the old count as its start frame, so the advance comes after it is
    // made. Tentative frames are not counted: a first chunk of 6 confirmed and 7 tentative frames
    // moves the count from 0 to 6.
    numFramesProcessed_ += chunk->finalizedFrameCount;
    auto held = timeline_->lock();
    return timeline_->applyChunk(*chunk, held);
}

void SortformerDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    Lock held(lock_);
    // Tested before the conversion, so audio that will be dropped is not resampled first.
    if (features_.inputExhausted()) {
        features_.warnDroppedAudio();
        return;
    }
    features_.appendAudio(toTargetRate(samples, sourceSampleRate));
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process() {
    Lock held(lock_);
    return processLocked();
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate) {
    Lock held(lock_);
    if (features_.inputExhausted()) {
        features_.warnDroppedAudio();
        return std::nullopt;
    }
    features_.appendAudio(toTargetRate(samples, sourceSampleRate));
    return processLocked();
}

// Ends the stream: flushes the buffered audio, runs the windows that yields and turns the
// remaining look-ahead into confirmed frames. A second call returns nothing.
std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession() {
    Lock held(lock_);
    if (!models_) throw SortformerError::notInitialized();
    if (finalized_) return std::nullopt;
    features_.flush();
    std::vector<float> collected, lastTentative;
    bool ranAny = false;
    while (auto chunk = processAvailableChunks()) {
        ranAny = true;
        append(collected, chunk->finalizedPredictions);
        // Advanced inside the loop so that the next call of processAvailableChunks starts at the
        // right frame.
        numFramesProcessed_ += chunk->finalizedFrameCount;
        lastTentative = std::move(chunk->tentativePredictions);
    }
    // Without a new window, the look-ahead of the last chunk applied is what is left.
    if (!ranAny) lastTentative = timeline_->tentativePredictions();
    // No later window will revise the look-ahead, so it is appended as confirmed and counted
    // below. This is why the update passes an empty tentative part.
    append(collected, lastTentative);
    numFramesProcessed_ += std::int64_t(lastTentative.size()) / config_.numSpeakers;
    std::optional<DiarizerTimelineUpdate> update;
    if (!collected.empty()) update = timeline_->addPredictions(collected, {});
    {
        auto timelineHeld = timeline_->lock();
        // Runs after addPredictions so that the last rows are part of what gets finalized, and
        // runs even when no rows were left to add.
        timeline_->finalizePending(timelineHeld);
    }
    // Set last: if a window throws or the call is cancelled, the flag stays false and a later call
    // is not turned away.
    finalized_ = true;
    return update;
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(std::span<const float> samples,
                                                                      std::optional<double> sourceSampleRate,
                                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback) {
    // Conversion happens before the lock is taken, so a long resample does not hold up other calls
    // on the diarizer.
    const auto converted = toTargetRate(samples, sourceSampleRate);
    Lock held(lock_);
    return processCompleteLocked(converted, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                                      bool finalizeOnCompletion,
                                                                      const ProgressCallback& progressCallback) {
    const auto samples = AudioConverter(double(config_.sampleRate)).resampleAudioFile(audioFileURL);
    Lock held(lock_);
    return processCompleteLocked(samples, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processCompleteLocked(std::span<const float> samples,
                                                                            std::optional<bool> keepingEnrolledSpeakers,
                                                                            bool finalizeOnCompletion,
                                                                            const ProgressCallback& progressCallback) {
    if (!models_) throw SortformerError::notInitialized();
    // Right after an enrollment nothing was streamed: the enrolled voices stay.
    const bool keep = keepingEnrolledSpeakers.value_or(features_.realSamplesReceived() == 0 && diarizerChunkIndex_ == 0);
    if (!keep) state_ = SortformerStreamingState(config_);
    resetSession(keep);
    SortformerFeatureLoader loader(config_, samples);
    const int s = config_.subsamplingFactor;
    const std::int64_t total = std::int64_t(samples.size());
    std::vector<float> confirmed, tentative;
    std::int64_t windows = 0;
    while (auto window = loader.fetchNextChunk()) {
        foundation::checkCancellation();
        const auto output = runWindow(window->features, window->melFrames);
        // The loader gives contexts in mel frames and the updater wants model frames. The left one
        // rounds to the nearest, the right one rounds up: with s = 8, a left context of 8 gives 12
        // / 8 = 1, and right contexts of 50 and 56 both give 7.
        auto update = updateWith(output, (window->leftContext + s / 2) / s, (window->rightContext + s - 1) / s);
        append(confirmed, update.confirmed);
        tentative = std::move(update.tentative);
        ++diarizerChunkIndex_;
        ++windows;
        if (progressCallback)
            progressCallback(std::min(total, diarizerChunkIndex_ * s * config_.chunkLen * config_.melStride), total, windows);
    }
    const std::int64_t totalProbs = std::int64_t(confirmed.size() + tentative.size());
    // Unlike streaming, this count includes the look-ahead: 6 confirmed and 7 tentative frames in
    // 4 slots are 52 values, hence 13 frames.
    numFramesProcessed_ = totalProbs / config_.numSpeakers;
    if (config_.debugMode) {
        std::cout << "[DEBUG] Phase 2 complete: diarizerChunks=" << diarizerChunkIndex_ << ", totalProbs=" << totalProbs
                  << ", totalFrames=" << numFramesProcessed_ << std::endl;
    }
    timeline_->replacePredictions(confirmed, tentative, keep, finalizeOnCompletion);
    // This is the live timeline, not a snapshot, so later work on the diarizer shows through the
    // returned pointer.
    return timeline_;
}

void SortformerDiarizer::reset() {
    Lock held(lock_);
    state_ = SortformerStreamingState(config_);
    resetSession(false);
    logger_.debug("Sortformer state reset");
}

// Drops the model as well as the session. Streaming and whole-recording calls then throw
// notInitialized until initialize is called again.
void SortformerDiarizer::cleanup() {
    Lock held(lock_);
    models_.reset();
    state_.clear();
    resetSession(false);
    logger_.info("Sortformer resources cleaned up");
}

}  // namespace velomir
