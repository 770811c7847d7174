/*
 * Finds who speaks when, for a whole recording or a live stream. Both paths go through runChunk,
 * which runs the model, checks the size of its outputs and updates the state that later chunks
 * depend on, so chunks have to run in order. A recording is handled by one process(samples) call;
 * a stream takes addAudio() and process() repeatedly, then finish(), and reset() before the next
 * one. Both share the same state, so they cannot be interleaved. segments() stands apart and turns
 * probabilities into timed speaker runs.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Diarizer.hpp"

#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>
#include <chrono>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;

const AppLogger& diarizerLogger() {
    static const AppLogger instance("Nemotron3Diarizer");
    return instance;
}


// Whether any mask entry of [from, to) says speech.
bool anySpeech(const std::vector<bool>& mask, std::int64_t from, std::int64_t to) {
    // The range is clipped to the mask, so frames beyond its end count as silence. With 100
    // entries, [80, 152) looks at 80 to 99.
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::min<std::int64_t>(to, std::int64_t(mask.size())); ++i)
        if (mask[std::size_t(i)]) return true;
    return false;
}

std::string valueCount(const char* output, std::size_t has, std::size_t needs) {
    return std::string(output) + " has " + std::to_string(has) + " values, the chunk needs " + std::to_string(needs);
}

}  // namespace

// The updater and the state are built from the members, since the parameters have already been
// moved from; config_ and models_ must therefore be initialized before them.
Nemotron3Diarizer::Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models)
    : config_(std::move(config)), models_(std::move(models)), updater_(config_, models_.silenceEmbedding()),
      state_(config_), frontend_(config_) {}

// The frontend and streamedFrameCount_ have to be cleared together, because drain() subtracts one
// count from the other.
void Nemotron3Diarizer::reset() {
    state_ = Nemotron3StreamingState(config_);
    frontend_.reset();
    streamFinished_ = false;
    warnedAudioAfterFinish_ = false;
    streamedFrameCount_ = 0;
}

int Nemotron3Diarizer::leftEncoderFrames(int leftContext) const {
    // Rounds mel frames to the nearest encoder frame, halves upward: with a factor of 8, 3 gives 0
    // and 4 gives 1.
    return (leftContext + config_.subsamplingFactor / 2) / config_.subsamplingFactor;
}

int Nemotron3Diarizer::rightEncoderFrames(int rightContext) const {
    // Rounds up, so a partly covered encoder frame counts as context: with a factor of 8, 1 gives
    // 1 and 9 gives 2.
    return (rightContext + config_.subsamplingFactor - 1) / config_.subsamplingFactor;
}

Nemotron3Diarizer::TimedChunk Nemotron3Diarizer::runChunk(std::span<const float> features, int length, int leftContext,
                                                          int rightContext) {
    TimedChunk timed;
    auto start = Clock::now();
    const auto output = config_.splitGraph ? models_.runSplit(features, length, state_, config_)
                                           : models_.run(features, length, state_, config_);
    // Wall time of the whole model call. The three figures after it are the breakdown the model
    // reports, so adding them to this one would count time twice.
    timed.inferenceSeconds = foundation::secondsSince(start);
    timed.inputPrepSeconds = output.inputPrepSeconds;
    timed.predictSeconds = output.predictSeconds;
    timed.readbackSeconds = output.readbackSeconds;
    const int left = leftEncoderFrames(leftContext), right = rightEncoderFrames(rightContext);
    // Outputs shorter than the update reads fail the chunk rather than being read past.
    const auto needs = updater_.inputNeeds(state_, output.chunkLength, left, right);
    if (output.predictions.size() < needs.predictions)
        throw Nemotron3Error::inferenceFailed(valueCount("speaker_preds", output.predictions.size(), needs.predictions));
    if (output.highResPredictions.size() < needs.highResPredictions)
        throw Nemotron3Error::inferenceFailed(
            valueCount("speaker_preds_10ms", output.highResPredictions.size(), needs.highResPredictions));
    if (output.chunkEmbeddings.size() < needs.chunkEmbeddings)
        throw Nemotron3Error::inferenceFailed(
            valueCount("chunk_pre_encode_embs", output.chunkEmbeddings.size(), needs.chunkEmbeddings));
    start = Clock::now();
    timed.result = updater_.streamingUpdate(state_, output.chunkEmbeddings, output.chunkLength, output.predictions,
                                            output.highResPredictions, left, right);
    timed.stateUpdateSeconds = foundation::secondsSince(start);
    return timed;
}

Nemotron3ChunkResult Nemotron3Diarizer::processChunk(std::span<const float> features, int length, int leftContext,
                                                     int rightContext) {
    // Bypasses the frontend and streamedFrameCount_ but advances the shared state, so a call in
    // the middle of a stream affects the chunks that follow.
    return runChunk(features, length, leftContext, rightContext).result;
}

Nemotron3Diarizer::OfflineResult Nemotron3Diarizer::process(std::span<const float> samples,
                                                            const std::optional<std::vector<bool>>& speechMask) {
    // Drops any stream in progress. The state of the last chunk stays behind after the run, so a
    // stream that follows needs its own reset().
    reset();
    const auto start = Clock::now();
    PipelineProfile profile;
    auto mark = Clock::now();
    const auto mel = makeNemotron3MelSpectrogram(Nemotron3StreamingFrontend::preemph);
    const auto features = mel->computeFlat(samples, 0, AudioMelSpectrogram::PaddingMode::center);
    profile.melSeconds = foundation::secondsSince(mark);
    // Empty input is forced to zero padded frames, which cuts the result to zero frames at the end
    // whatever the loader delivers.
    const int frames = features.frameCount, paddedFrames = samples.empty() ? 0 : features.paddedFrameCount;
    const std::size_t S = std::size_t(config_.numSpeakers);

    std::vector<float> output;
    output.reserve(S * std::size_t(frames));
    Nemotron3FeatureLoader loader(config_, features.values, frames, paddedFrames);
    const std::int64_t coreMel = std::int64_t(config_.chunkLen) * config_.subsamplingFactor;
    while (true) {
        mark = Clock::now();
        auto chunk = loader.next();
        profile.chunkSliceSeconds += foundation::secondsSince(mark);
        if (!chunk) break;
        // The mask has one entry per mel frame, and just the chunk's core is tested: speech that
        // lies in the context alone does not run the model. A skipped chunk leaves the state as
        // the last processed one left it.
        if (speechMask && !anySpeech(*speechMask, chunk->coreStart, std::min<std::int64_t>(frames, chunk->coreStart + coreMel))) {
            const int left = leftEncoderFrames(chunk->leftContext), right = rightEncoderFrames(chunk->rightContext);
            // Counts the core encoder frames to fill with zeros, so that later chunks keep their
            // place in time. With the "low" lengths, 104 mel frames of which 32 are right context
            // give min(13 - 0 - 4, 13 - 0) = 9 frames, or 9 * 8 = 72 rows of 8 zeros. A last chunk
            // of 20 mel frames without context gives min(13, 3) = 3 frames, or 24 rows.
            const int k = std::min(config_.chunkFrames() - left - right,
                                   std::max((chunk->length + config_.subsamplingFactor - 1) / config_.subsamplingFactor - left, 0));
            output.insert(output.end(), std::size_t(std::max(k, 0)) * std::size_t(config_.upsampleFactor) * S, 0.0f);
            ++profile.skippedChunks;
            continue;
        }
        const auto timed = runChunk(chunk->features, chunk->length, chunk->leftContext, chunk->rightContext);
        profile.inferenceSeconds += timed.inferenceSeconds;
        profile.inputPrepSeconds += timed.inputPrepSeconds;
        profile.predictSeconds += timed.predictSeconds;
        profile.readbackSeconds += timed.readbackSeconds;
        profile.stateUpdateSeconds += timed.stateUpdateSeconds;
        mark = Clock::now();
        output.insert(output.end(), timed.result.probabilities.begin(), timed.result.probabilities.end());
        profile.outputAppendSeconds += foundation::secondsSince(mark);
        ++profile.chunkCount;
    }
    profile.totalSeconds = foundation::secondsSince(start);
    lastProfile_ = profile;
    OfflineResult result;
    // Whole encoder frames can yield more rows than there are mel frames: 24 rows against 20
    // padded frames are cut to 20.
    result.frameCount = int(std::min(output.size() / S, std::size_t(paddedFrames)));
    output.resize(std::size_t(result.frameCount) * S);
    result.probabilities = std::move(output);
    return result;
}

void Nemotron3Diarizer::addAudio(std::span<const float> samples) {
    if (streamFinished_) {
        // Warns once per stream; reset() arms the warning again.
        if (!warnedAudioAfterFinish_)
            diarizerLogger().warning("Audio added after finish() is ignored; call reset() to start a new stream");
        warnedAudioAfterFinish_ = true;
        return;
    }
    frontend_.append(samples);
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::drain(bool final) {
    std::vector<Nemotron3ChunkResult> results;
    while (auto chunk = frontend_.nextChunk(final)) {
        auto result = runChunk(chunk->features, chunk->length, chunk->leftContext, chunk->rightContext).result;
        // Read after nextChunk() and before this chunk is counted, so it is the number of mel
        // frames that still lack output. If 100 were computed and 72 streamed, a final chunk of 32
        // rows is cut to 28. Earlier drains are not trimmed.
        const std::int64_t available = frontend_.melFramesComputed() - streamedFrameCount_;
        if (final && result.frameCount > available) {
            result.frameCount = int(std::max<std::int64_t>(available, 0));
            result.probabilities.resize(std::size_t(result.frameCount) * std::size_t(config_.numSpeakers));
        }
        streamedFrameCount_ += result.frameCount;
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::process() { return drain(false); }

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::finish() {
    if (streamFinished_) return {};
    // Set before draining, so a second finish() returns nothing even if this drain throws.
    streamFinished_ = true;
    return drain(true);
}

std::vector<Nemotron3Segment> Nemotron3Diarizer::segments(std::span<const float> probabilities, int frameCount,
                                                          int numSpeakers, float threshold, float frameDuration,
                                                          float minDuration) {
    std::vector<Nemotron3Segment> found;
    if (numSpeakers < 1) return found;
    // Limits the count to the complete rows present, so a count that is too large cannot read past
    // the end; a negative one becomes 0.
    frameCount = std::clamp(frameCount, 0, int(probabilities.size() / std::size_t(numSpeakers)));
    for (int s = 0; s < numSpeakers; ++s) {
        int runStart = -1;
        // Runs one step past the last frame, where `active` is false without reading a value,
        // which closes a run that lasts to the end. The end is exclusive: with 10 ms frames,
        // activity in frames 10 to 14 closes at t = 15 and gives 0.10 to 0.15 s.
        for (int t = 0; t <= frameCount; ++t) {
            const bool active = t < frameCount && probabilities[std::size_t(t) * std::size_t(numSpeakers) + std::size_t(s)] > threshold;
            if (active && runStart < 0) runStart = t;
            if (!active && runStart >= 0) {
                // A microsecond of slack: five 10 ms frames in 32-bit floats are a hair under 0.05 s.
                if (double(frameDuration) * double(t - runStart) >= double(minDuration) - 1e-6)
                    found.push_back({s, float(runStart) * frameDuration, float(t) * frameDuration});
                runStart = -1;
            }
        }
    }
    // Runs were gathered speaker by speaker; the stable sort orders them by start time and keeps
    // the lower speaker index first when starts are equal.
    std::stable_sort(found.begin(), found.end(),
                     [](const Nemotron3Segment& a, const Nemotron3Segment& b) { return a.startSeconds < b.startSeconds; });
    return found;
}

}  // namespace velomir
