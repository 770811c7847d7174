// One window of a live stream, reconciled with what the stream holds so far: the decoder is
// restarted a little before the last word already written, and the word and token seams
// remove what the window repeats.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/Parakeet/TokenPieceWords.hpp"
#include "Velomir/ASR/Parakeet/TokenSeam.hpp"
#include "Velomir/ASR/Parakeet/WordSeam.hpp"

#include <algorithm>

namespace velomir {
namespace {

// plain: no earlier tokens, or none with timestamps, so the decoder state carries on. context: the
// start of the last word written is known, and both seams run. contextFallback: timestamps exist
// but don't match the tokens in number, or no word start was found, so only the token seam runs.
enum class SeamMode { plain, context, contextFallback };

constexpr int kContextLeadFrames = 5;  // the decoder restarts this far before the last word
constexpr int kWordSeamSlack = 5;
constexpr int kContextTolerance = 10;
constexpr int kMaxSeamOverlap = 12;

std::vector<int> shifted(const std::vector<int>& frames, int offset) {
    std::vector<int> result(frames);
    for (int& frame : result) frame += offset;
    return result;
}

template <typename T>
void dropLeading(std::vector<T>& values, size_t count) {
    values.erase(values.begin(), values.begin() + std::ptrdiff_t(std::min(count, values.size())));
}

}  // namespace

// The returned timestamps stay relative to this window; they are shifted by windowStartFrame only
// for comparing. The earlier tokens are not changed here: droppedPreviousCount tells the caller
// how many to take off their end before appending the new ones.
StreamingChunkResult AsrManager::transcribeStreamingChunk(const std::vector<float>& samples,
                                                          TdtDecoderState& decoderState,
                                                          const std::vector<int>& previousTokens,
                                                          const std::optional<std::vector<int>>& previousTimestamps,
                                                          int windowStartFrame, bool finalWindow,
                                                          std::optional<Language> language) {
    std::lock_guard lock(mutex_);
    // The zeros after the samples are not audio (see transcribeWindow): the valid length is theirs.
    const int validLength = int(samples.size());
    std::vector<float> window = samples;
    // Only short windows are padded; a longer one is passed on uncut.
    if (window.size() < size_t(ASRConstants::maxModelSamples)) window.resize(size_t(ASRConstants::maxModelSamples), 0.0f);

    // An id missing from the vocabulary gives an empty piece instead of being skipped, so that
    // piece indices stay equal to token indices; lastWordStart depends on this.
    auto piecesOf = [&](const std::vector<int>& ids) {
        std::vector<std::string> pieces;
        pieces.reserve(ids.size());
        for (int id : ids) {
            auto piece = vocabulary_.find(id);
            pieces.push_back(piece != vocabulary_.end() ? piece->second : std::string());
        }
        return pieces;
    };

    SeamMode mode = SeamMode::plain;
    size_t lastWordStart = 0;
    InferenceWindow inference{.frameShift = 0, .finalWindow = finalWindow, .frameOffset = 0, .language = language};
    if (!previousTokens.empty() && previousTimestamps) {
        const auto& frames = *previousTimestamps;
        // The largest frame, not the last one, so the anchor does not rely on the timestamps being
        // in order.
        const int latest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        int anchor = latest;
        mode = SeamMode::contextFallback;
        // The word's index is used in both vectors, so it is looked up only when they have the
        // same length.
        if (frames.size() == previousTokens.size()) {
            if (auto start = TokenPieceWords::lastWordStartIndex(piecesOf(previousTokens))) {
                mode = SeamMode::context;
                lastWordStart = *start;
                anchor = frames[*start];
            }
        }
        // The window is decoded again from its first frame, so the state left by the previous
        // window is discarded.
        decoderState = TdtDecoderState::make(asrModels_ ? decoderLayers(asrModels_->version) : 2);
        // The anchor is a stream frame and the suppression limit a window frame. With the anchor
        // at 100 and the window starting at 60, tokens before frame 35 are set aside; an anchor
        // before the window gives 0, which sets nothing aside.
        inference.suppressBeforeFrame = std::max(anchor - windowStartFrame - kContextLeadFrames, 0);
        inference.startFrame = 0;
    }

    auto [hypothesis, encoderLength] =
        runInferencePassWithRecovery(window, validLength, std::nullopt, decoderState, inference);
    StreamingChunkResult result{std::move(hypothesis.ySequence), std::move(hypothesis.timestamps),
                                std::move(hypothesis.tokenConfidences), encoderLength, 0};

    std::vector<int> referenceTokens = previousTokens;
    std::optional<std::vector<int>> referenceTimestamps = previousTimestamps;
    if (mode == SeamMode::context) {
        const auto& previousFrames = *previousTimestamps;
        const auto currentPieces = piecesOf(result.tokens), previousPieces = piecesOf(previousTokens),
                   suppressedPieces = piecesOf(hypothesis.suppressedTokens);
        // Every frame the seam compares is global: the suppressed tokens' too, or a last word
        // heard before the restart boundary would not be recognized and could be written twice.
        const auto drops = reconcileWordSeam(
            previousTokens, previousFrames, lastWordStart, result.tokens, shifted(result.timestamps, windowStartFrame),
            currentPieces, previousPieces, suppressedPieces, shifted(hypothesis.suppressedTimestamps, windowStartFrame),
            kWordSeamSlack, kContextTolerance);
        // Tokens, timestamps and confidences are parallel, so all three lose the same number from
        // the front.
        if (drops.droppedCurrent > 0) {
            dropLeading(result.tokens, drops.droppedCurrent);
            dropLeading(result.timestamps, drops.droppedCurrent);
            dropLeading(result.confidences, drops.droppedCurrent);
        }
        if (drops.droppedPrevious > 0 || drops.droppedCurrent > 0)
            logger_.debug("Window seam: dropped " + std::to_string(drops.droppedPrevious) + " trailing previous token(s), " +
                          std::to_string(drops.droppedCurrent) + " leading current token(s)");
        // The word seam has already settled the last word, so the token seam compares only with
        // what precedes it. Left in, that word could match its own new decoding and have it
        // removed as a repeat. When it is the first word, the reference becomes empty and the
        // token seam is skipped.
        referenceTokens.assign(previousTokens.begin(), previousTokens.begin() + std::ptrdiff_t(lastWordStart));
        referenceTimestamps.emplace(previousFrames.begin(), previousFrames.begin() + std::ptrdiff_t(lastWordStart));
        result.droppedPreviousCount = int(drops.droppedPrevious);
    }

    if (!referenceTokens.empty() && !result.tokens.empty()) {
        std::optional<std::vector<int>> currentFrames;
        // Shifted only now, after the word seam's drops, so that the frames still line up with the
        // remaining tokens.
        if (previousTimestamps) currentFrames = shifted(result.timestamps, windowStartFrame);
        auto asSpan = [](const std::optional<std::vector<int>>& frames) {
            return frames ? std::optional<std::span<const int>>(*frames) : std::nullopt;
        };
        // The spans point into referenceTimestamps and currentFrames, which must outlive this
        // call. A decoder that was restarted gets the tighter frame tolerance of 10; plain mode
        // uses contextFrames.
        const auto removal = removeSeamOverlap(referenceTokens, result.tokens, kMaxSeamOverlap, asSpan(referenceTimestamps),
                                               asSpan(currentFrames), mode == SeamMode::plain ? ASRConstants::contextFrames : kContextTolerance,
                                               &punctuationTokenIds_, config_.tdtConfig.boundarySearchFrames, logger_);
        if (removal.removedCount > 0) {
            result.tokens = removal.tokens;
            dropLeading(result.timestamps, removal.removedCount);
            dropLeading(result.confidences, removal.removedCount);
        }
    }
    return result;
}

}  // namespace velomir
