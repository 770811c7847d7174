// The windows of a sliding-window stream: cutting them from the buffered audio, decoding one,
// keeping the token lists and transcripts in step with the recognizer's seam, rescoring, the
// confirmation rule and the update it sends.
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace velomir {
namespace {

// At the 16,000 samples a second that receivedSeconds divides by, one frame is 80 ms of audio.
constexpr int kFrameSamples = 1280;

std::string joinedWithSpace(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + " " + second;
}

// `candidate` taken off the end of `text` (the whole text, or a space and the word); whether it was.
bool removeTrailingWord(std::string& text, const std::string& candidate) {
    if (text == candidate) {
        text.clear();
        return true;
    }
    if (text.ends_with(" " + candidate)) {
        text.resize(text.size() - candidate.size() - 1);
        return true;
    }
    return false;
}

// Lower-cased, without punctuation, blanks and tabs at either end.
std::string normalizedWord(const std::string& word) {
    auto points = unicode::codePoints(unicode::lowercased(word));
    const auto trims = [](char32_t c) { return c == U' ' || c == U'\t' || unicode::isPunctuation(c); };
    size_t begin = 0, end = points.size();
    while (begin < end && trims(points[begin])) ++begin;
    while (end > begin && trims(points[end - 1])) --end;
    return unicode::utf8(std::u32string_view(points).substr(begin, end - begin));
}

std::optional<std::string> lastPiece(const std::string& text) {
    const auto pieces = unicode::splitOmittingEmpty(text, ' ');
    if (pieces.empty()) return std::nullopt;
    return pieces.back();
}

// The word the next window's seam may have to take back: the replacement of the original last
// word when rescoring replaced it, else the last word of the final text.
std::optional<std::string> renderedLastWord(const std::string& originalText, const std::string& finalText,
                                            const std::vector<WindowRescorer::Replacement>& replacements) {
    if (const auto original = lastPiece(originalText)) {
        const auto wanted = normalizedWord(*original);
        // Searched from the back because the wanted word is the text's last: when the same word
        // was replaced twice, the later replacement counts.
        for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement) {
            if (!replacement->shouldReplace || normalizedWord(replacement->originalWord) != wanted) continue;
            // A replacement may hold several words, and all of them are returned, where the last
            // piece of the final text would give only one. An empty replacement ends the search
            // and leaves the choice to the final text.
            if (replacement->replacementWord && !replacement->replacementWord->empty())
                return replacement->replacementWord;
            break;
        }
    }
    return lastPiece(finalText);
}

}  // namespace

// Counts trimmed audio as well, since bufferStartIndex_ is the stream position of the buffer's
// first sample: 160,000 trimmed and 80,000 buffered make 15 s.
double SlidingWindowAsrManager::receivedSeconds() const {
    return double(bufferStartIndex_ + static_cast<long long>(sampleBuffer_.size())) / 16000.0;
}

// `start` and `end` are stream positions, cut down to what the buffer holds. With 500 samples
// buffered from position 1000, a request for 900 to 1200 returns the 200 samples from 1000 on. An
// end before the start gives an empty window.
std::vector<float> SlidingWindowAsrManager::bufferedSamples(long long start, long long end) const {
    const long long size = static_cast<long long>(sampleBuffer_.size());
    const long long from = std::clamp(start - bufferStartIndex_, 0LL, size);
    const long long to = std::clamp(end - bufferStartIndex_, from, size);
    return {sampleBuffer_.begin() + from, sampleBuffer_.begin() + to};
}

void SlidingWindowAsrManager::trimBuffer() {
    // One chunk more than the next window's left context is kept, because processRemainingSamples
    // may stretch the last window back by up to that much. With left 10, chunk 100 and the next
    // centre at 300, audio from 190 on stays.
    const long long keepFrom = std::max(0LL, nextWindowCenterStart_ - leftSamples_ - chunkSamples_);
    const long long drop = keepFrom - bufferStartIndex_;
    if (drop <= 0 || drop > static_cast<long long>(sampleBuffer_.size())) return;
    sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + drop);
    bufferStartIndex_ = keepFrom;
}

// Called with the lock held; processWindow releases it while decoding. A window is cut once its
// centre chunk and its right context have both arrived. With left 10, chunk 100 and right 20, the
// first window is 0 to 120 and the second, 90 to 220, waits for sample 220.
void SlidingWindowAsrManager::appendSamplesAndProcess(Lock& lock, std::vector<float> samples,
                                                      const foundation::CancellationToken& token) {
    sampleBuffer_.insert(sampleBuffer_.end(), samples.begin(), samples.end());
    while (bufferStartIndex_ + static_cast<long long>(sampleBuffer_.size()) >=
           nextWindowCenterStart_ + chunkSamples_ + rightSamples_) {
        const long long start = std::max(0LL, nextWindowCenterStart_ - leftSamples_);
        const long long end = nextWindowCenterStart_ + chunkSamples_ + rightSamples_;
        // reset() can run while processWindow has the lock released. The changed count shows it,
        // and advancing the centre then would skip the start of the new utterance.
        const auto resets = resets_;
        processWindow(lock, bufferedSamples(start, end), int(start), false, token);
        if (resets != resets_) continue;  // the buffer and the window positions start again
        // The centre moves on after a failed window too, so that audio is not decoded again as a
        // centre.
        nextWindowCenterStart_ += chunkSamples_;
        trimBuffer();
    }
}

// Decodes what appendSamplesAndProcess left waiting for right context. These windows stop at the
// end of their own centre, and the one that reaches the end of the input is flagged as the last.
void SlidingWindowAsrManager::processRemainingSamples(Lock& lock, const foundation::CancellationToken& token) {
    const long long inputEnd = bufferStartIndex_ + static_cast<long long>(sampleBuffer_.size());
    while (nextWindowCenterStart_ < inputEnd) {
        const long long count = std::min<long long>(inputEnd - nextWindowCenterStart_, chunkSamples_);
        const long long end = nextWindowCenterStart_ + count;
        const bool last = end >= inputEnd;
        long long start = std::max(0LL, nextWindowCenterStart_ - leftSamples_);
        // A short tail is stretched to the left so that the decoder still gets a full chunk plus
        // left context if that much audio exists. With left 10, chunk 100, centre 300 and input
        // end 330, the start moves from 290 to 220. The tokens already held let the recognizer
        // find the seam in the repeated audio.
        if (last) start = std::min(start, std::max(0LL, end - chunkSamples_ - leftSamples_));
        const auto resets = resets_;
        processWindow(lock, bufferedSamples(start, end), int(start), last, token);
        if (resets != resets_) return;  // what was left belonged to the utterance reset() ended
        nextWindowCenterStart_ += count;
        trimBuffer();
    }
}

// The lock must be held on entry and is held again on return, but is released around the decode
// and the rescoring. After each gap the reset count is compared before any stream state is
// written, so a result for an ended utterance is dropped.
void SlidingWindowAsrManager::processWindow(Lock& lock, std::vector<float> samples, int windowStartSample,
                                            bool isLastChunk, const foundation::CancellationToken& token) {
    const auto began = std::chrono::steady_clock::now();
    if (!decoderState_) {
        logger_.error("Decoder state not initialized");
        return;
    }
    auto recognizer = recognizer_;
    if (!recognizer) return;
    const int windowStartFrame = windowStartSample / kFrameSamples;

    const auto resets = resets_;
    // The decode works on copies, as the members may change while the lock is free. The state is
    // stored back only on success, so a failed window leaves the decoder where the previous one
    // ended.
    auto state = *decoderState_;
    const auto tokens = accumulatedTokens_;
    const auto timestamps = accumulatedTokenTimestamps_;
    StreamingChunkResult window;
    std::exception_ptr failure;
    lock.unlock();
    try {
        window = recognizer->transcribeWindow(samples, state, tokens, timestamps, windowStartFrame, isLastChunk,
                                              config_.language);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (resets != resets_) return;
    if (failure) {
        // A cancelled decode is not a model failure: it is not counted and starts no recovery.
        if (token.isCancelled() || RetryPolicy::isCancellation(failure)) return;
        ++failedWindowCount_;
        lastWindowError_ = SlidingWindowAsrError::modelProcessingFailed(failure);
        logger_.error("Model processing error (window failure #" + std::to_string(failedWindowCount_) +
                      "): " + lastWindowError_->what());
        attemptErrorRecovery(std::make_exception_ptr(*lastWindowError_));
        return;
    }
    decoderState_ = state;
    // Must come before the new tokens are appended, because the dropped ones are counted from the
    // end of the list.
    removeDiscardedTokens(window.droppedPreviousCount);

    std::vector<int> frames = window.timestamps;
    // From window frames to stream frames: frame 7 in a window starting at frame 100 becomes 107.
    for (int& frame : frames) frame += windowStartFrame;
    const double processingTime = foundation::secondsSince(began);

    // Read again, since the member may have been cleared while the lock was free.
    recognizer = recognizer_;
    if (!recognizer) return;
    const std::string originalText = recognizer->tokensToText(window.tokens);
    const auto timings = recognizer->createTokenTimings(window.tokens, frames, window.confidences);
    const float confidence = recognizer->calculateConfidence(
        int(window.tokens.size()), unicode::trimmedWhitespace(originalText).empty(), window.confidences);

    accumulatedTokens_.insert(accumulatedTokens_.end(), window.tokens.begin(), window.tokens.end());
    // Keeps the two lists the same length, with -1 for a token without a frame; the next decode
    // receives them side by side.
    frames.resize(window.tokens.size(), -1);
    accumulatedTokenTimestamps_.insert(accumulatedTokenTimestamps_.end(), frames.begin(), frames.end());
    for (const int frame : frames) lastProcessedFrame_ = std::max(lastProcessedFrame_, frame);
    ++segmentIndex_;
    ++processedChunks_;
    logger_.debug("Chunk " + std::to_string(processedChunks_) + ": '" + originalText +
                  "', time: " + foundation::fixedDecimal(processingTime, 3) + "s)");
    // Taken before the lock is released again, so audio that arrives during rescoring cannot tip
    // the confirmation decision.
    const double received = receivedSeconds();

    std::string text = originalText;
    std::optional<std::vector<std::string>> detected, applied;
    std::vector<WindowRescorer::Replacement> replacements;
    if (const auto rescorer = vocabularyBoosting_) {
        // The rescorer sees only this window's samples, so its timings use the window's own
        // frames, unlike `timings` above.
        const auto windowTimings = recognizer->createTokenTimings(window.tokens, window.timestamps, window.confidences);
        lock.unlock();
        const auto output = rescorer->apply(originalText, windowTimings, samples);
        lock.lock();
        if (resets != resets_) return;
        // With boosting on, the detected terms are present even if the rescorer returned nothing;
        // an empty list then means none were found.
        detected.emplace();
        if (output) {
            text = output->text;
            detected = output->detectedTerms;
            std::vector<std::string> words;
            for (const auto& replacement : output->replacements)
                if (replacement.shouldReplace) {
                    replacements.push_back(replacement);
                    if (replacement.replacementWord) words.push_back(*replacement.replacementWord);
                }
            if (!words.empty()) applied = std::move(words);
        }
    }

    // Both limits are inclusive, and both must be met.
    const bool shouldConfirm =
        config_.minContextForConfirmation <= received && config_.confirmationThreshold <= confidence;
    updateTranscriptState(text, confidence, shouldConfirm, received);
    // Kept for the next window, whose removeDiscardedTokens may have to take this word back out of
    // the transcript.
    lastWindowRenderedLastWord_ = renderedLastWord(originalText, text, replacements);

    if (auto updates = updates_.lock())
        updates->send({text, shouldConfirm, confidence, std::chrono::system_clock::now(), window.tokens, timings,
                       std::move(detected), std::move(applied)});
}

// Takes back the tokens that the new window's seam replaces, first from the lists, then from the
// transcript. A count that is not below the list's size is ignored, so the list is never emptied
// here.
void SlidingWindowAsrManager::removeDiscardedTokens(int discarded) {
    if (discarded <= 0 || discarded >= int(accumulatedTokens_.size())) return;
    // Copied before the lists shrink, because the text to remove is made from these tokens.
    const std::vector<int> removed(accumulatedTokens_.end() - discarded, accumulatedTokens_.end());
    accumulatedTokens_.resize(accumulatedTokens_.size() - size_t(discarded));
    accumulatedTokenTimestamps_.resize(
        accumulatedTokenTimestamps_.size() - std::min(size_t(discarded), accumulatedTokenTimestamps_.size()));
    if (!recognizer_) return;
    const auto removedText = recognizer_->tokensToText(removed);
    if (removedText.empty()) return;
    std::vector<std::string> candidates = {removedText};
    // Rescoring may have changed how the word was written. If the tokens read "an" but the
    // transcript ends in "call Anne", only the remembered "Anne" matches, leaving "call".
    if (lastWindowRenderedLastWord_) candidates.push_back(*lastWindowRenderedLastWord_);
    for (const auto& candidate : candidates)
        if (removeTrailingWord(volatileTranscript_, candidate) || removeTrailingWord(confirmedTranscript_, candidate))
            return;
}

// Confirmation promotes the earlier volatile text, not the new one, whose last word the next
// window may still take back. From confirmed "a", volatile "b" and text "c", confirming gives "a
// b" and "c"; otherwise the result is "a" and "b c".
void SlidingWindowAsrManager::updateTranscriptState(const std::string& text, float confidence, bool shouldConfirm,
                                                    double received) {
    if (shouldConfirm) {
        if (!volatileTranscript_.empty()) confirmedTranscript_ = joinedWithSpace(confirmedTranscript_, volatileTranscript_);
        volatileTranscript_ = text;
        logger_.debug("CONFIRMED (" + numberDescription(confidence) + ", " + foundation::fixedDecimal(received, 1) +
                      "s context): promoted to confirmed; new volatile '" + text + "'");
        return;
    }
    volatileTranscript_ = joinedWithSpace(volatileTranscript_, text);
    // When both limits are missed, the log names the missing context.
    const std::string reason = received >= config_.minContextForConfirmation
                                   ? "low confidence"
                                   : "insufficient context (" + foundation::fixedDecimal(received, 1) + "s)";
    logger_.debug("VOLATILE (" + numberDescription(confidence) + "): " + reason + " - updated volatile '" + text + "'");
}

}  // namespace velomir
