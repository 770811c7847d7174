// Creation, the collected audio, the windows and their merge, transcription, finish and reset.
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"

#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrUtils.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedEncoding.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedTokenTimings.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include <algorithm>

namespace velomir {
// Transcribes a whole recording at once by decoding overlapping windows and merging their tokens
// into one time-ordered list. transcribe and transcribeWithTimings work on the samples passed in,
// while finish() does the same with the audio collected in bufferedSamples_; both go through
// transcribeLocked, decodeWindowsLocked and decodeWindowLocked. The public methods take the lock
// through calls_ and the Locked ones call only each other, so one transcription holds the lock
// from its first window to its last. The windows share one decoder, whose state is renewed before
// each of them.
UnifiedAsrManager::UnifiedAsrManager(std::optional<coreml::MLModelConfiguration> mlConfiguration, UnifiedConfig config,
                                     UnifiedEncoderPrecision encoderPrecision)
    // The encoder's input is 15 s exactly, a little longer than a window.
    : UnifiedAsrManagerBase(std::move(mlConfiguration), config, encoderPrecision, "UnifiedAsrManager", "UnifiedOffline",
                            15 * config.sampleRate),
      layout_{config} {}

UnifiedAsrManager::~UnifiedAsrManager() = default;

std::string UnifiedAsrManager::displayName() const { return "Parakeet Unified 0.6B (offline 15s batch)"; }

std::vector<ChunkToken> UnifiedAsrManager::decodeWindow(std::span<const float> samples, std::int64_t start,
                                                        std::int64_t end) {
    std::vector<ChunkToken> tokens;
    calls_.run([&] { tokens = decodeWindowLocked(samples, start, end); });
    return tokens;
}

std::vector<ChunkToken> UnifiedAsrManager::decodeWindowLocked(std::span<const float> samples, std::int64_t start,
                                                              std::int64_t end) {
    // No tokenizer is needed here, since the result is token ids; decodeWindowsLocked and
    // transcribeLocked check for it themselves.
    if (!melFrontEnd_ || !models_.encoder || !models_.rnntDecoder) throw ASRError::notInitialized();
    // The length limit is the mel front end's fixed input, 240000 samples at 16 kHz. An empty
    // range passes this check.
    if (start < 0 || end < start || end > std::int64_t(samples.size()) || end - start > melFrontEnd_->windowSamples())
        throw ASRError::processingFailed("Unified window out of range");
    const auto encoded = encodeUnifiedWindow(*models_.encoder, *melFrontEnd_,
                                             samples.subspan(std::size_t(start), std::size_t(end - start)));
    // Every window is decoded on its own, whatever the one before emitted.
    models_.rnntDecoder->reset();
    // All valid frames are decoded, overlap included, and the merge sorts out the doubles. The
    // last argument puts the window on the recording's frame clock: with frames of 1280 samples, a
    // start of 256000 gives frame 200. A start between two frames is rounded down.
    const auto emissions = models_.rnntDecoder->decode(*encoded.encoder, 0, encoded.validFrames, start / config_.frameSamples);
    std::vector<ChunkToken> tokens;
    tokens.reserve(emissions.size());
    for (const auto& emission : emissions)
        tokens.push_back({int(emission.token), int(emission.frame), emission.prob, 0});
    return tokens;
}

std::vector<ChunkToken> UnifiedAsrManager::decodeWindows(std::span<const float> samples) {
    std::vector<ChunkToken> tokens;
    calls_.run([&] { tokens = decodeWindowsLocked(samples); });
    return tokens;
}

// An error in one window leaves through the whole call, so a partly decoded recording is never
// returned.
std::vector<ChunkToken> UnifiedAsrManager::decodeWindowsLocked(std::span<const float> samples) {
    if (!models_.tokenizer) throw ASRError::notInitialized();
    const auto& vocabulary = models_.tokenizer->idToToken();
    ChunkProcessor merger;
    merger.totalSamples = std::int64_t(samples.size());
    // Matches the 2 s by which the layout's windows overlap; the merger needs it to know where two
    // windows heard the same audio.
    merger.overlapSeconds = 2.0;
    merger.melContextSamples = 1280;
    merger.noMelWarmupPrefixFrames = 0;
    // Both tables depend only on the vocabulary, so they are built once and reused at every seam.
    const auto boundaries = ChunkProcessor::wordBoundaryTokenIds(vocabulary);
    const auto aliases = ChunkProcessor::caseFoldTokenMap(vocabulary);

    std::vector<ChunkToken> merged;
    const auto count = std::int64_t(samples.size());
    for (const auto start : layout_.windowStarts(count)) {
        // The last window may be shorter than the rest; its end is clipped to the recording.
        const auto end = std::min(count, start + layout_.windowSamples());
        auto window = decodeWindowLocked(samples, start, end);
        // The first window with tokens is taken as it is. Silent windows before it leave merged
        // empty, so there is nothing to join yet.
        merged = merged.empty() ? std::move(window) : merger.mergeChunkTokens(merged, window, boundaries, aliases);
    }
    // Stable, because the decoder can emit several tokens in one frame; those share a timestamp
    // and must keep their order or the pieces of a word would be swapped.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ChunkToken& a, const ChunkToken& b) { return a.timestamp < b.timestamp; });
    // Runs on the sorted list, where a word repeated at a seam stands next to its double.
    return merger.dropRepeatedSeamWords(merged, vocabulary);
}

// Decodes, joins the pieces into text and, when needed, times and rescores them. Samples without
// any token give an empty text.
UnifiedAsrManager::TranscriptionWithTimings UnifiedAsrManager::transcribeLocked(std::span<const float> samples,
                                                                                bool withTimings) {
    if (!models_.tokenizer) throw ASRError::notInitialized();
    const auto tokens = decodeWindowsLocked(samples);
    const auto& vocabulary = models_.tokenizer->idToToken();
    TranscriptionWithTimings result;
    // A token id missing from the vocabulary adds no text and is not an error.
    for (const auto& token : tokens)
        if (const auto piece = vocabulary.find(token.token); piece != vocabulary.end()) result.text += piece->second;
    result.text = displayText(result.text);
    // Timings are built only if the caller wants them or the rescorer needs them.
    if (!withTimings && !vocabularyBoosting_) return result;
    const double rate = double(config_.sampleRate);
    auto timings = UnifiedTokenTimings::make(tokens, vocabulary, double(samples.size()) / rate,
                                             double(config_.frameSamples) / rate);
    // Rescoring replaces the text alone. The timings stay those of the decoded tokens, so with
    // boosting their pieces may spell a different word than the text.
    if (vocabularyBoosting_)
        if (auto rescored = vocabularyBoosting_->apply(result.text, timings, samples)) result.text = rescored->text;
    // Moved out last, because the rescorer reads the timings above.
    if (withTimings) result.tokenTimings = std::move(timings);
    return result;
}

std::string UnifiedAsrManager::transcribe(std::span<const float> samples) {
    std::string text;
    calls_.run([&] { text = transcribeLocked(samples, false).text; });
    return text;
}

UnifiedAsrManager::TranscriptionWithTimings UnifiedAsrManager::transcribeWithTimings(std::span<const float> samples) {
    TranscriptionWithTimings result;
    calls_.run([&] { result = transcribeLocked(samples, true); });
    return result;
}

std::string UnifiedAsrManager::transcribeBuffer(const avfoundation::AVAudioPCMBuffer& buffer) {
    std::vector<float> samples;
    // Goes into a local vector, so the audio collected for finish() is not touched.
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, samples);
    return transcribe(samples);
}

void UnifiedAsrManager::appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) {
    // Converted samples are added straight to the end of the collected audio, which grows until
    // finish() succeeds or the stream is reset.
    calls_.run([&] { StreamingAsrUtils::appendAudio(buffer, audioConverter_, bufferedSamples_); });
}

void UnifiedAsrManager::appendSamples(std::span<const float> samples) {
    calls_.run([&] { bufferedSamples_.insert(bufferedSamples_.end(), samples.begin(), samples.end()); });
}

void UnifiedAsrManager::processBufferedAudio() {}

std::string UnifiedAsrManager::finish() {
    std::string text;
    calls_.run([&] {
        // The steps below run only if this returns. When it throws, the collected audio and the
        // previous transcript are both still there.
        text = transcribeLocked(bufferedSamples_, false).text;
        bufferedSamples_.clear();
        lastTranscript_ = text;
        // Only queued here; a recording yields this single callback, carrying the full text, and
        // none per window.
        if (partialCallback_) calls_.queue(partialCallback_, text);
    });
    return text;
}

std::string UnifiedAsrManager::currentTranscript() const {
    const auto lock = calls_.lock();
    return lastTranscript_;
}

void UnifiedAsrManager::reset() {
    calls_.run([&] { resetLocked(); });
}

// Clears the last text as well, so currentTranscript() is empty until the next finish(). The
// models and the boosting session are kept.
void UnifiedAsrManager::resetLocked() {
    bufferedSamples_.clear();
    lastTranscript_.clear();
    if (models_.rnntDecoder) models_.rnntDecoder->reset();
}

std::size_t UnifiedAsrManager::bufferedSampleCount() const {
    const auto lock = calls_.lock();
    return bufferedSamples_.size();
}

}  // namespace velomir
