// One window of the Unified stream (the encoder, the new frames decoded, the pieces timed) and
// the vocabulary boosting's segment commits.
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"

#include "Velomir/ASR/Streaming/Unified/UnifiedEncoding.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedTokenTimings.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {

// Turns one window into new pieces and, with boosting, moves finished words from the waiting list
// into the committed text. The window's absolute positions are mapped into samples_, the encoder
// runs over all of it, and only frames not decoded before reach the decoder. Pieces go to
// pendingTokenTimings_ for the caller and either to transcriptCache_ or to vocabTimings_, which
// commitVocabularySegmentLocked empties from the front. vocabAudio_ is cut along with it, so that
// waiting pieces keep their audio.
void StreamingUnifiedAsrManager::processWindowLocked(const UnifiedStreamingWindower::Window& window) {
    requireModelsLocked();
    const auto from = window.startSample - samplesGlobalStart_, to = window.endSample - samplesGlobalStart_;
    if (from < 0 || to > std::int64_t(samples_.size()) || from > to)
        throw ASRError::processingFailed("Streaming window out of range (trimmed too aggressively)");
    const auto encoded = encodeUnifiedWindow(*models_.encoder, *melFrontEnd_,
                                             std::span<const float>(samples_).subspan(std::size_t(from), std::size_t(to - from)));
    // Both bounds are relative to the window. With startFrame 50, decodedFrames 120, 100 valid
    // frames and 20 of look-ahead, frames 70 to 79 are decoded and decodedFrames becomes 130.
    const auto first = windower_.decodedFrames - window.startFrame;
    const auto last = encoded.validFrames - window.rightContextFrames;
    ++processedChunks_;
    // Nothing new lies before the look-ahead; the window still counts as processed.
    if (first < 0 || first >= last) return;

    // The frames count as decoded only once their decode succeeded.
    const auto emissions = models_.rnntDecoder->decode(*encoded.encoder, first, last, window.startFrame);
    windower_.decodedFrames = window.startFrame + last;
    const double frameSeconds = double(config_.frameSamples) / double(config_.sampleRate);
    for (const auto& emission : emissions) {
        // The id is recorded even when no piece can be found for it, so this list can be longer
        // than the timings.
        accumulatedTokenIds_.push_back(emission.token);
        const auto piece = models_.tokenizer ? models_.tokenizer->token(emission.token) : std::nullopt;
        if (!piece) continue;
        // The decoder was given window.startFrame, so emission frames count from the start of the
        // stream: frame 130 at 80 ms starts at 10.4 s.
        const double start = double(emission.frame) * frameSeconds;
        const TokenTiming timing{UnifiedTokenTimings::timingText(*piece), int(emission.token), start,
                                 start + frameSeconds, emission.prob};
        UnifiedTokenTimings::append(pendingTokenTimings_, timing);
        if (vocabularyBoosting_)
            UnifiedTokenTimings::append(vocabTimings_, timing);
        else
            transcriptCache_ += timing.token;
    }
    // The text is built now, under the lock, so the callback gets the transcript as of this
    // window.
    if (!emissions.empty() && partialCallback_) calls_.queue(partialCallback_, currentTranscriptLocked());
}

void StreamingUnifiedAsrManager::commitVocabularySegmentLocked(bool isFinal) {
    if (!vocabularyBoosting_) return;
    const auto rate = double(config_.sampleRate);
    if (vocabTimings_.empty()) {
        // With no piece waiting, at most one window of audio is kept for pieces still to come.
        dropVocabAudioLocked(std::int64_t(vocabAudio_.size()) - config_.windowSamples());
        return;
    }
    // At 16 kHz this waits for 240000 samples.
    if (!isFinal && double(vocabAudio_.size()) < rate * kVocabSegmentSeconds) return;

    // Mid-stream the last word (from its last word-opening piece) may still grow: it waits.
    std::size_t cut = vocabTimings_.size();
    if (!isFinal) {
        // For " the", " qu", "ick" the backward scan stops at index 1, so " the" is committed and
        // the other two wait.
        std::size_t opening = 0;
        for (std::size_t i = vocabTimings_.size(); i-- > 0;)
            if (vocabTimings_[i].token.starts_with(' ')) {
                opening = i;
                break;
            }
        // Zero means that no piece, or only the first, opens a word, so there is no finished word
        // to commit.
        if (opening == 0) return;
        cut = opening;
    }
    std::string segmentText;
    for (std::size_t i = 0; i < cut; ++i) segmentText += vocabTimings_[i].token;

    // Timings relative to the kept audio; a segment heard partly before it is not rescored.
    const double offset = double(vocabAudioGlobalStart_) / rate;
    std::vector<TokenTiming> rebased;
    bool dropped = false;
    for (std::size_t i = 0; i < cut; ++i) {
        auto timing = vocabTimings_[i];
        // One such piece is enough to commit the whole segment as decoded, because its text would
        // no longer match the audio and timings.
        if (timing.startTime < offset) {
            dropped = true;
            continue;
        }
        timing.startTime -= offset;
        timing.endTime = std::max(0.0, timing.endTime - offset);
        rebased.push_back(std::move(timing));
    }
    std::string newText = segmentText;
    if (!dropped) {
        // The segment's leading space is put back before the rescored text, which keeps it apart
        // from the words already committed. Without a result the decoded text stands.
        if (auto rescored = vocabularyBoosting_->apply(segmentText, rebased, vocabAudio_))
            newText = (segmentText.starts_with(' ') ? " " : "") + rescored->text;
    }
    rescoredTranscript_ += newText;
    vocabTimings_.erase(vocabTimings_.begin(), vocabTimings_.begin() + std::ptrdiff_t(cut));

    if (!vocabTimings_.empty()) {
        // A first waiting piece at 20.5 s keeps audio from 19.5 s on, which is sample 312000 at 16
        // kHz.
        const auto keep = std::int64_t(std::floor((vocabTimings_.front().startTime - kVocabPreRollSeconds) * rate));
        if (vocabAudioGlobalStart_ < keep)
            dropVocabAudioLocked(std::min<std::int64_t>(std::int64_t(vocabAudio_.size()), keep - vocabAudioGlobalStart_));
    } else {
        // Reached only on a final commit, since a mid-stream cut leaves at least the last word
        // waiting.
        dropVocabAudioLocked(std::int64_t(vocabAudio_.size()));
    }
    // An unchanged commit only moves text from waiting to committed, so the transcript is the same
    // and needs no callback.
    if (newText != segmentText && partialCallback_) calls_.queue(partialCallback_, currentTranscriptLocked());
}

// Callers pass at most the number of kept samples, so the start position moves exactly as far as
// the buffer is cut. A count of zero or less changes nothing, as when less than one window is kept
// and no piece is waiting.
void StreamingUnifiedAsrManager::dropVocabAudioLocked(std::int64_t count) {
    if (count <= 0) return;
    const auto drop = std::min<std::int64_t>(count, std::int64_t(vocabAudio_.size()));
    vocabAudio_.erase(vocabAudio_.begin(), vocabAudio_.begin() + std::ptrdiff_t(drop));
    vocabAudioGlobalStart_ += count;
}

}  // namespace velomir
