// Creation, the stream's audio intake, the window loop, finish, the transcript, reset.
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"

#include "Velomir/ASR/Streaming/StreamingAsrUtils.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"

namespace velomir {
// Keeps one live stream as two sample buffers on an absolute sample clock and turns it into text
// window by window. Appending only stores samples; processBufferedAudio and finish then pull
// windows from windower_, decode each, trim what no later window needs, and commit the pieces
// ready for vocabulary rescoring. samples_[0] sits at samplesGlobalStart_ and vocabAudio_[0] at
// vocabAudioGlobalStart_, so each erase at a buffer's front must move its start by the same
// amount. Methods ending in Locked expect the caller to be inside calls_.run or to hold
// calls_.lock.
StreamingUnifiedAsrManager::StreamingUnifiedAsrManager(std::optional<coreml::MLModelConfiguration> mlConfiguration,
                                                       UnifiedConfig config, UnifiedEncoderPrecision encoderPrecision)
    : UnifiedAsrManagerBase(std::move(mlConfiguration), config, encoderPrecision, "StreamingUnifiedAsrManager",
                            "UnifiedStreaming", config.windowSamples()),
      windower_(config) {}

StreamingUnifiedAsrManager::~StreamingUnifiedAsrManager() = default;

std::string StreamingUnifiedAsrManager::displayName() const {
    return "Parakeet Unified 0.6B (" + std::to_string(config_.latencyMs()) + "ms)";
}

// The tokenizer is left out on purpose: without it windows still decode to ids, and finish()
// checks for it separately because it must return text.
void StreamingUnifiedAsrManager::requireModelsLocked() const {
    if (!melFrontEnd_ || !models_.encoder || !models_.decoder || !models_.jointDecision || !models_.rnntDecoder)
        throw ASRError::notInitialized();
}

void StreamingUnifiedAsrManager::appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) {
    calls_.run([&] {
        std::vector<float> converted;
        // Converted into a temporary first, so that both buffers receive exactly the same samples.
        StreamingAsrUtils::appendAudio(buffer, audioConverter_, converted);
        samples_.insert(samples_.end(), converted.begin(), converted.end());
        if (vocabularyBoosting_) vocabAudio_.insert(vocabAudio_.end(), converted.begin(), converted.end());
    });
}

void StreamingUnifiedAsrManager::appendSamples(std::span<const float> samples) {
    calls_.run([&] {
        samples_.insert(samples_.end(), samples.begin(), samples.end());
        if (vocabularyBoosting_) vocabAudio_.insert(vocabAudio_.end(), samples.begin(), samples.end());
    });
}

void StreamingUnifiedAsrManager::processBufferedAudio() {
    calls_.run([&] {
        requireModelsLocked();
        // The windows come first, since they add the pieces that the commit then looks at.
        runWindowsLocked(false);
        commitVocabularySegmentLocked(false);
    });
}

std::string StreamingUnifiedAsrManager::finish() {
    std::string transcript;
    calls_.run([&] {
        if (!models_.tokenizer) throw ASRError::notInitialized();
        requireModelsLocked();
        runWindowsLocked(true);
        commitVocabularySegmentLocked(true);
        transcript = currentTranscriptLocked();
    });
    return transcript;
}

void StreamingUnifiedAsrManager::runWindowsLocked(bool isFinal) {
    // The windower counts from the start of the stream, so it is given the absolute end of the
    // audio: the trimmed samples plus the kept ones.
    while (const auto window =
               windower_.nextWindow(samplesGlobalStart_ + std::int64_t(samples_.size()), isFinal)) {
        processWindowLocked(*window);
        // Trimming waits until the window is decoded, because its samples are read from samples_.
        // If the decode throws, the trim is skipped and the audio stays.
        trimSamplesLocked();
    }
}

// Drops the samples before one window ahead of the windower's end: no later window starts there.
void StreamingUnifiedAsrManager::trimSamplesLocked() {
    // With 200000 samples consumed and a window of 120000, keep is 80000; a buffer starting at
    // 50000 then loses its first 30000 samples and starts at 80000. Early in the stream keep is
    // negative and nothing is dropped.
    const auto keep = windower_.consumedSamples - config_.windowSamples();
    if (samplesGlobalStart_ < keep && std::int64_t(samples_.size()) >= keep - samplesGlobalStart_) {
        samples_.erase(samples_.begin(), samples_.begin() + std::ptrdiff_t(keep - samplesGlobalStart_));
        samplesGlobalStart_ = keep;
    }
}

std::string StreamingUnifiedAsrManager::currentTranscriptLocked() const {
    // Without boosting all text is in transcriptCache_. With it, the text is the committed part
    // followed by the pieces still waiting, so a partial result shows words before they are
    // rescored.
    if (!vocabularyBoosting_) return displayText(transcriptCache_);
    std::string text = rescoredTranscript_;
    for (const auto& timing : vocabTimings_) text += timing.token;
    return displayText(text);
}

std::string StreamingUnifiedAsrManager::currentTranscript() const {
    const auto lock = calls_.lock();
    return currentTranscriptLocked();
}

std::vector<TokenTiming> StreamingUnifiedAsrManager::takeTokenTimings() {
    const auto lock = calls_.lock();
    auto taken = std::move(pendingTokenTimings_);
    pendingTokenTimings_.clear();
    return taken;
}

std::vector<WordTiming> StreamingUnifiedAsrManager::takeWordTimings() {
    // Uses up the same pending list as takeTokenTimings, so a caller should settle on one of the
    // two; pieces taken by an earlier call do not come back to complete a word.
    return WordTiming::fromTokenTimings(takeTokenTimings());
}

void StreamingUnifiedAsrManager::reset() {
    calls_.run([&] { resetLocked(); });
}

// The buffers, both start positions and the windower have to go back to zero together, or window
// positions would no longer match indexes into samples_. vocabularyBoosting_ is kept, so audio
// appended next is collected for rescoring from sample 0.
void StreamingUnifiedAsrManager::resetLocked() {
    samples_.clear();
    accumulatedTokenIds_.clear();
    transcriptCache_.clear();
    pendingTokenTimings_.clear();
    rescoredTranscript_.clear();
    vocabTimings_.clear();
    vocabAudio_.clear();
    samplesGlobalStart_ = 0;
    processedChunks_ = 0;
    vocabAudioGlobalStart_ = 0;
    windower_.reset();
    if (models_.rnntDecoder) models_.rnntDecoder->reset();
}

int StreamingUnifiedAsrManager::processedChunks() const {
    const auto lock = calls_.lock();
    return processedChunks_;
}

UnifiedStreamingWindower StreamingUnifiedAsrManager::windower() const {
    const auto lock = calls_.lock();
    return windower_;
}

std::vector<std::int64_t> StreamingUnifiedAsrManager::accumulatedTokenIds() const {
    const auto lock = calls_.lock();
    return accumulatedTokenIds_;
}

}  // namespace velomir
